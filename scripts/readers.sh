# Where the readers of gridmark's files for other tools live when Debian packages them with more
# than the tests want: promtool comes with the Prometheus server, node_exporter's package starts
# its daemon on every interface when installed, and lava-test-case belongs to lava-dispatcher,
# which pulls in systemd-sysv. scripts/install-deps unpacks those packages here (dpkg-deb -x),
# and the tests in tests/readers/ run them from here. Source this file.
#   GRIDMARK_READERS_DIR   the folder (default /opt/gridmark-readers), one sub-folder a package

readersDir=${GRIDMARK_READERS_DIR:-/opt/gridmark-readers}

# PACKAGE FILE: the packages unpacked, each with the file that shows it is there.
unpackedReaders=(
  "prometheus usr/bin/promtool"
  "prometheus-node-exporter usr/bin/prometheus-node-exporter"
  "lava-dispatcher usr/lib/python3/dist-packages/lava_dispatcher/lava_test_shell/lava-test-case"
)

# ReaderPath PACKAGE: the file of that package, from the list above.
ReaderPath() {
  local entry
  for entry in "${unpackedReaders[@]}"; do
    if [ "${entry%% *}" = "$1" ]; then
      echo "$readersDir/$1/${entry#* }"
      return 0
    fi
  done
  return 1
}
