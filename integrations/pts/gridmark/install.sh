#!/bin/sh
# Installs nothing and downloads nothing: the Phoronix Test Suite runs the gridmark that is
# installed on the system (Debian's package, or a build's cmake --install), the one on the PATH
# now. Writes the program PTS runs for each trial, beside this script: it runs gridmark's standard
# list with its result lines, and turns each measured line into "[NAME] FPS: VALUE" for the
# parsers of results-definition.xml.
gridmark=$(command -v gridmark)
if [ -z "$gridmark" ]; then
  echo "gridmark is not installed: install it first (its Debian package, or cmake --install of a build)"
  echo 1 > ~/install-exit-status
  exit 1
fi

cat > gridmark <<EOF
#!/bin/sh
# Written by gridmark's PTS profile (install.sh) for $gridmark.
cd "\$(dirname "\$0")"
# Lines left by an earlier trial must never stand for this one's.
rm -f result-lines.txt
# GRIDMARK_PTS_OPTIONS: more gridmark options, words apart (--backend=kms --duration=10).
"$gridmark" --benchmark --result-lines=result-lines.txt \$GRIDMARK_PTS_OPTIONS "\$@" > "\$LOG_FILE" 2>&1
status=\$?
# A load not measured has no value; one drawn wrong ran at the frame rate of a wrong picture,
# which is no figure to compare: neither gets a line, and PTS shows the load as missing.
if [ -f result-lines.txt ]; then
  while read -r name result value units; do
    if [ "\$result" = pass ] && [ -n "\$value" ]; then
      echo "[\$name] FPS: \$value" >> "\$LOG_FILE"
    elif [ "\$result" != pass ]; then
      echo "gridmark: \$name: \$result, no frame rate reported" >> "\$LOG_FILE"
    fi
  done < result-lines.txt
fi
echo \$status > ~/test-exit-status
EOF
chmod +x gridmark
echo 0 > ~/install-exit-status
