// The command line: every option, its values and their limits, the forms an
// option is written in, the rules of which options go together and the
// order they are said in, the usage text, and the documents' lists of
// options against the table that all of these read.

#include "app/run/commandLine.h"
#include "app/run/optionTable.h"
#include "display/host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One parse with all it read and left behind, kept in one object because the options hold pointers
// into the words rather than copies of them. Described follows those pointers after Parse has
// returned, so an outcome has to stay where it is, its words unchanged, until its options have
// been read. Parse therefore fills one that its caller owns.
struct ParseOutcome {
  // The arguments, which the options point into.
  std::vector<std::string> words;
  // One pointer for each word and a null at the end. It lives as long as the options do, so a list
  // of files that lies within it can still be read after the parse.
  std::vector<char*> argv;
  // What ParseCommandLine returned; it has no value until Parse has run. The cases expect one of
  // RUNS, SHOWS_HELP and REFUSED.
  int status;
  // Kept apart from err because the stream matters: help that was asked for is expected here,
  // while a refusal must leave this empty and speak on standard error.
  std::string out;
  std::string err;
  // Looked at only when the line was accepted. After help or a refusal the tests judge the printed
  // text instead.
  Options options;
};

// Runs ParseCommandLine on the arguments as main would and catches what it prints. The outcome
// must be a fresh one: words is assigned anew, but argv is only appended to, so a second parse
// into the same outcome would find the first one's pointers in front. UsageText and the case loop
// each make a new outcome for every parse.
void Parse(const std::vector<std::string>& arguments, ParseOutcome* pOutcome) {
  pOutcome->words = {"gridmark"};
  // All the words go in before the first pointer is taken. Growing the vector later could move the
  // strings, and a short one such as --ab commonly keeps its characters inside the string object,
  // so its pointer in argv would be left dangling.
  pOutcome->words.insert(pOutcome->words.end(), arguments.begin(), arguments.end());
  for (std::string& word : pOutcome->words) {
    // data() of a string that is not const gives writable characters with a terminator, as an argv
    // entry has. An empty word, as in --a '', becomes a pointer to a lone terminator and not a
    // null pointer, so it still counts as a value.
    pOutcome->argv.push_back(word.data());
  }
  // Ends the array as main's argv ends. The count handed over is words.size(), which leaves the
  // null out: for --ab alone it is 2, while argv has 3 entries.
  pOutcome->argv.push_back(nullptr);
  // GoogleTest redirects the standard streams of the whole process here. It allows one open
  // capture a stream, so both must be ended below before the next Parse begins.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  pOutcome->status = ParseCommandLine(static_cast<int>(pOutcome->words.size()), pOutcome->argv.data(), &pOutcome->options);
  // Reading a capture also ends it and puts the stream back, so that what GoogleTest reports after
  // the parse is seen again.
  pOutcome->out = testing::internal::GetCapturedStdout();
  pOutcome->err = testing::internal::GetCapturedStderr();
}

// The usage text as --help prints it, taken from the parser rather than from a copy kept in the
// tests. It is returned by value and so outlives the outcome it was caught in. The status of
// --help is not looked at here; the case table checks it.
std::string UsageText() {
  ParseOutcome outcome;
  Parse({"--help"}, &outcome);
  return outcome.out;
}

// What the options came to, in words: the fields that differ from a run
// without options.
std::string Described(const Options& options) {
  // The words come in the fixed order of the calls below, not in that of the command line:
  // --analyse --benchmark comes to "benchmark analyse". An option without a call here could be set
  // and no case would notice, and the place of its call decides where the expected strings must
  // have it.
  std::vector<std::string> words;
  // A null pointer means not given and adds nothing, whereas an empty string does add a word: --ab
  // --a= --b= comes to "ab a=[] b=[]". The brackets show where a value starts and ends, so that a
  // tab or a trailing blank kept in it can be told from the space between words.
  const auto text = [&words](const char* pName, const char* pText) {
    if (pText != nullptr) {
      words.push_back(std::string(pName) + "=[" + pText + "]");
    }
  };
  // Left out only when both sides are zero. A size with one side set would still show, for example
  // as 640x0, and so fail a case that expects a whole size or none.
  const auto size = [&words](const char* pName, uint32_t width, uint32_t height) {
    if (width != 0 || height != 0) {
      words.push_back(std::string(pName) + "=" + std::to_string(width) + "x" + std::to_string(height));
    }
  };
  // A switch that is off leaves no trace. As the expected strings must match in full, a case
  // thereby also proves that the switches it does not name stayed off.
  const auto flag = [&words](const char* pName, bool on) {
    if (on) {
      words.push_back(pName);
    }
  };
  // Zero stands for not given. For --frames, --repeat and --stress that hides nothing, because the
  // cases expect a 0 given to them to be refused. The object count and the seed, for which 0 is a
  // real value, are shown by their own code further down.
  const auto count = [&words](const char* pName, uint32_t value) {
    if (value != 0) {
      words.push_back(std::string(pName) + "=" + std::to_string(value));
    }
  };
  // Zero means not given, as in count. The cases expect --duration=0, --fail-below=0 and
  // --fail-below-score=0 to be refused, so for these a zero cannot have come from the command
  // line.
  const auto decimal = [&words](const char* pName, double value) {
    if (value != 0) {
      // Room enough for the longest name passed in: fail-below-score has 16 characters, the equals
      // sign is 1 and %.17g writes 24 at most, which with the terminator makes 42.
      char text[64];
      // Seventeen significant digits tell any two doubles apart, so a value that lost precision on
      // its way, through a float say, would fail its case. The price is that 0.95, which no double
      // holds exactly, is expected as 0.94999999999999996, while 2.5 and 0.5 read as they were
      // typed.
      snprintf(text, sizeof(text), "%s=%.17g", pName, value);
      words.push_back(text);
    }
  };
  const HostSettings& host = options.host;
  const BenchmarkOptions& benchmark = options.benchmark;
  size("display", options.displayWidth, options.displayHeight);
  count("frames", options.benchmarkFrames);
  flag("print-overlay", options.printOverlay);
  // --objects=0 is a real choice, so the count alone cannot tell it from a line without the
  // option; objectCountGiven does. A count set without that flag is marked "(not given)", which no
  // expected string holds, so the two fields falling out of step would fail the case.
  if (options.objectCountGiven || options.objectCount != 0) {
    words.push_back("objects=" + std::to_string(options.objectCount) + (options.objectCountGiven ? "" : "(not given)"));
  }
  text("keys", options.pKeys);
  text("data-dir", options.pDataFolder);
  // auto is also what a line without --backend must have, or the empty first case would not come
  // to an empty string. It is left out, so --backend=auto comes to nothing as well. pBackend may
  // not be null here, since a std::string is made from it.
  text("backend", std::string(host.pBackend) == "auto" ? nullptr : host.pBackend);
  text("device", host.pDevice);
  text("connector", host.pConnector);
  // The refresh rate is shown even when it is 0, which is how a mode without one looks:
  // --mode=1280x720 comes to mode=1280x720@0, and with @60 added to mode=1280x720@60. An @0 that
  // was typed is refused, so the 0 has this one meaning.
  if (host.modeWidth != 0 || host.modeHeight != 0 || host.modeRefresh != 0) {
    words.push_back("mode=" + std::to_string(host.modeWidth) + "x" + std::to_string(host.modeHeight) + "@" +
                    std::to_string(host.modeRefresh));
  }
  // A bare --windowed is expected as 1280x720, so the parser fills that size in itself. The later
  // of two forms wins whole: --windowed=640x480 followed by --windowed goes back to 1280x720.
  size("windowed", host.windowWidth, host.windowHeight);
  flag("vsync", host.waitForRefresh);
  flag("benchmark", benchmark.run);
  flag("validate", benchmark.validate);
  flag("analyse", benchmark.analyse);
  // One field holds the list of --benchmark=FILE and of --validate=FILE; the switch shown before
  // it tells whose it is. Unlike the size of --windowed, it survives a bare repeat:
  // --benchmark=a.loads --benchmark still has list=[a.loads].
  text("list", benchmark.pLoadList);
  decimal("duration", benchmark.durationSeconds);
  count("repeat", benchmark.repeats);
  text("results", benchmark.pResults);
  // The number of files comes first, so that a wrong count shows as well as a wrong name. In
  // --compare a.json --help the last word is expected as a file, giving compare=2,a.json,--help,
  // whereas --junit=j.xml in the same place ends the files and leaves one too few.
  if (benchmark.ppCompareFiles != nullptr) {
    std::string files = "compare=" + std::to_string(benchmark.compareFileCount);
    // The count alone bounds the loop, not a null entry. If it took in an option that follows the
    // files, that option's text would turn up in the list and fail the case.
    for (int i = 0; i < benchmark.compareFileCount; ++i) {
      files += std::string(",") + benchmark.ppCompareFiles[i];
    }
    words.push_back(files);
  }
  flag("stress", benchmark.stress);
  // Shown apart from the switch because a bare --stress leaves the count at 0: it comes to
  // "stress", and --stress=5 to "stress loops=5". A bare repeat does not clear an earlier count,
  // so --stress=3 --stress still has loops=3.
  count("loops", benchmark.stressLoops);
  text("stress-load", benchmark.pStressLoad);
  flag("ab", benchmark.ab);
  // Each side's environment is one string, shown as it was typed: quotes, dollar signs and blanks
  // come through untouched, as in a=[X='q' Y=$Z]. An empty one counts as given, and the difference
  // matters, because --ab with a side left out is refused.
  text("a", benchmark.pAbEnvironments[SIDE_A]);
  text("b", benchmark.pAbEnvironments[SIDE_B]);
  count("trials", benchmark.trials);
  decimal("slice", benchmark.sliceSeconds);
  // 0 is a valid seed, so the flag decides and not the value: --seed=0 comes to seed=0, and a line
  // without the option to nothing.
  if (benchmark.seedGiven) {
    words.push_back("seed=" + std::to_string(benchmark.seed));
  }
  text("prometheus", benchmark.pPrometheus);
  text("result-lines", benchmark.pResultLines);
  text("junit", benchmark.pJunit);
  decimal("fail-below", benchmark.failBelow);
  text("baseline", benchmark.pBaseline);
  decimal("fail-below-score", benchmark.failBelowScore);
  flag("no-conditions", options.noConditions);
  flag("list-devices", options.listDevices);
  std::string described;
  // Puts one space between words and none at either end, as the strings are compared exactly: the
  // words analyse and duration=1 become "analyse duration=1". No words at all become the empty
  // string that a line without options is expected to give.
  for (const std::string& word : words) {
    described += (described.empty() ? "" : " ") + word;
  }
  return described;
}

// The line was accepted, nothing was printed and the options hold. These three constants are
// compared with what ParseCommandLine returns, so they have to change together with it.
constexpr int RUNS = -1;
// The usage text was asked for and printed. Words are taken from left to right and --help ends the
// reading: --help --bogus shows the help, while --bogus --help is refused for its first word.
constexpr int SHOWS_HELP = 0;
// The line was turned down, be it for a single word or for a rule about several options, and the
// reason is on standard error.
constexpr int REFUSED = 2;

// One command line and how it should end. A row that shows help has its output compared with the
// usage text, so its pExpected is never read and stands empty.
struct LineCase {
  // Without the program's name, which Parse puts in front. Each string is one word as a shell
  // would pass it: "--a" followed by "" is an option with an empty value, while "--frames 5" is a
  // single word with a blank in it, and is refused.
  std::vector<std::string> arguments;
  int status;
  // RUNS: what the options came to (Described); REFUSED: what is said after
  // "gridmark: ".
  const char* pExpected;
};

// Each row is parsed afresh and compared in full, all the options of a line that runs and all the
// printed text of one that does not, so a side effect on another option or a stray message fails
// too. Reasons are matched to the letter: whoever rewords a message in the program must change the
// rows that quote it.
TEST(CommandLine, EachLineRunsOrIsRefusedWithItsReason) {
  // Many rows sit on both sides of a limit: --repeat=100 runs and 101 does not, --display=1x16384
  // runs and 16385x1 does not. A single value is judged as it is read, before the rules between
  // options: --benchmark --objects=5 --frames=0 is refused for --frames=0, although --objects does
  // not fit --benchmark either. Where a line breaks several rules, its row fixes which one is
  // said, so a change in the order of the rules shows up here.
  const LineCase cases[] = {
      // Every option
      {{}, RUNS, ""},
      {{"--backend=x11"}, RUNS, "backend=[x11]"},
      {{"--backend=virtual"}, RUNS, "backend=[virtual]"},
      {{"--backend=dispmanx"}, RUNS, "backend=[dispmanx]"},
      {{"--backend=auto"}, RUNS, ""},
      {{"--windowed"}, RUNS, "windowed=1280x720"},
      {{"--windowed=640x480"}, RUNS, "windowed=640x480"},
      {{"--windowed=16384x1"}, RUNS, "windowed=16384x1"},
      {{"--device=/dev/dri/card0"}, RUNS, "device=[/dev/dri/card0]"},
      {{"--list-devices"}, RUNS, "list-devices"},
      {{"--connector=HDMI-A-1"}, RUNS, "connector=[HDMI-A-1]"},
      {{"--mode=1280x720"}, RUNS, "mode=1280x720@0"},
      {{"--mode=1280x720@60"}, RUNS, "mode=1280x720@60"},
      {{"--mode=1x1@1000"}, RUNS, "mode=1x1@1000"},
      {{"--mode=16384x16384@1"}, RUNS, "mode=16384x16384@1"},
      {{"--display=64x36"}, RUNS, "display=64x36"},
      {{"--display=1x16384"}, RUNS, "display=1x16384"},
      {{"--objects=0"}, RUNS, "objects=0"},
      {{"--objects=1000000"}, RUNS, "objects=1000000"},
      {{"--objects=007"}, RUNS, "objects=7"},
      {{"--frames=1"}, RUNS, "frames=1"},
      {{"--frames=4294967295"}, RUNS, "frames=4294967295"},
      {{"--print-overlay"}, RUNS, "print-overlay"},
      {{"--vsync"}, RUNS, "vsync"},
      {{"--data-dir=/tmp/x"}, RUNS, "data-dir=[/tmp/x]"},
      {{"--data-dir=a=b"}, RUNS, "data-dir=[a=b]"},
      {{"--no-conditions"}, RUNS, "no-conditions"},
      {{"--help"}, SHOWS_HELP, ""},
      {{"--help", "--bogus"}, SHOWS_HELP, ""},
      {{"--objects=5", "--help"}, SHOWS_HELP, ""},
      {{"--benchmark"}, RUNS, "benchmark"},
      {{"--benchmark=mine.loads"}, RUNS, "benchmark list=[mine.loads]"},
      {{"--benchmark", "--duration=2.5"}, RUNS, "benchmark duration=2.5"},
      {{"--benchmark", "--duration=.5"}, RUNS, "benchmark duration=0.5"},
      {{"--benchmark", "--duration=3600"}, RUNS, "benchmark duration=3600"},
      {{"--benchmark", "--duration=1e3"}, RUNS, "benchmark duration=1000"},
      {{"--benchmark", "--duration=0x10"}, RUNS, "benchmark duration=16"},
      {{"--benchmark", "--duration=1."}, RUNS, "benchmark duration=1"},
      {{"--benchmark", "--frames=10"}, RUNS, "frames=10 benchmark"},
      {{"--benchmark", "--repeat=1"}, RUNS, "benchmark repeat=1"},
      {{"--benchmark", "--repeat=100"}, RUNS, "benchmark repeat=100"},
      {{"--benchmark", "--results=out.json"}, RUNS, "benchmark results=[out.json]"},
      {{"--benchmark", "--results=dir/out.json"}, RUNS, "benchmark results=[dir/out.json]"},
      {{"--benchmark", "--results=a.json.json"}, RUNS, "benchmark results=[a.json.json]"},
      {{"--validate"}, RUNS, "validate"},
      {{"--validate=list.loads"}, RUNS, "validate list=[list.loads]"},
      {{"--validate", "--vsync", "--display=64x36", "--results=v.json"},
       REFUSED,
       "--duration, --repeat and --results belong to --benchmark, --analyse or --ab"},
      {{"--benchmark", "--stress"}, RUNS, "benchmark stress"},
      {{"--benchmark", "--stress=1000"}, RUNS, "benchmark stress loops=1000"},
      {{"--benchmark", "--stress=2"}, RUNS, "benchmark stress loops=2"},
      {{"--benchmark", "--stress", "--stress-load=few"}, RUNS, "benchmark stress stress-load=[few]"},
      {{"--benchmark", "--stress=5", "--duration=1", "--results=s.json"},
       RUNS,
       "benchmark duration=1 results=[s.json] stress loops=5"},
      {{"--compare", "a.json", "b.json"}, RUNS, "compare=2,a.json,b.json"},
      {{"--compare", "a.json", "b.json", "c.json"}, RUNS, "compare=3,a.json,b.json,c.json"},
      {{"--compare", "a.json", "--help"}, RUNS, "compare=2,a.json,--help"},
      {{"--objects=5", "--compare", "a.json", "b.json"}, RUNS, "objects=5 compare=2,a.json,b.json"},
      {{"--keys=x", "--compare", "a.json", "b.json"}, RUNS, "keys=[x] compare=2,a.json,b.json"},
      {{"--print-overlay", "--duration=1", "--compare", "a.json", "b.json"},
       RUNS,
       "print-overlay duration=1 compare=2,a.json,b.json"},
      {{"--analyse"}, RUNS, "analyse"},
      {{"--analyse", "--objects=5", "--keys=xh"}, RUNS, "objects=5 keys=[xh] analyse"},
      {{"--analyse", "--frames=30"}, RUNS, "frames=30 analyse"},
      {{"--analyse", "--duration=1"}, RUNS, "analyse duration=1"},
      {{"--analyse", "--benchmark"}, RUNS, "benchmark analyse"},
      {{"--analyse", "--repeat=2", "--results=x.json"}, RUNS, "analyse repeat=2 results=[x.json]"},
      {{"--analyse", "--benchmark=l.loads", "--frames=5"}, RUNS, "frames=5 benchmark analyse list=[l.loads]"},
      {{"--ab", "--a", "X=1", "--b", "X=2"}, RUNS, "ab a=[X=1] b=[X=2]"},
      {{"--ab", "--a=", "--b="}, RUNS, "ab a=[] b=[]"},
      {{"--ab", "--a", "", "--b", ""}, RUNS, "ab a=[] b=[]"},
      {{"--a", "", "--b", "", "--ab"}, RUNS, "ab a=[] b=[]"},
      {{"--ab", "--a", "A=1 B=2", "--b", "C=3"}, RUNS, "ab a=[A=1 B=2] b=[C=3]"},
      {{"--ab", "--a=X=1", "--b", "\tY=2 "}, RUNS, "ab a=[X=1] b=[\tY=2 ]"},
      {{"--ab", "--benchmark=x.loads", "--a", "X=1", "--b", "Y=2", "--trials=2", "--duration=1", "--slice=0.5",
        "--seed=0"},
       RUNS,
       "benchmark list=[x.loads] duration=1 ab a=[X=1] b=[Y=2] trials=2 slice=0.5 seed=0"},
      {{"--ab", "--a", "", "--b", "", "--slice=60", "--seed=4294967295"},
       RUNS,
       "ab a=[] b=[] slice=60 seed=4294967295"},
      {{"--ab", "--repeat=2", "--a", "", "--b", ""},
       REFUSED,
       "--ab measures in trials, not rounds: --trials=N instead of --repeat"},
      {{"--ab", "--frames=10", "--a", "", "--b", ""},
       REFUSED,
       "--ab measures slices of time, not frames: --slice=S instead of --frames"},
      {{"--ab", "--a", "", "--b", "", "--slice=0.04"},
       REFUSED,
       "--slice: a slice of less than 0.05 s is mostly the frame dropped before it: give 0.05 to 60"},
      {{"--ab", "--a", "", "--b", "", "--slice=61"}, REFUSED, "unknown or invalid option '--slice=61'"},
      {{"--ab", "--a", "", "--b", "", "--trials=101"}, REFUSED, "unknown or invalid option '--trials=101'"},
      {{"--benchmark", "--seed=1"}, REFUSED, "--trials, --slice and --seed belong to --ab"},
      {{"--slice=1"}, REFUSED, "--trials, --slice and --seed belong to --ab"},
      {{"--ab", "--a", "X='q' Y=$Z", "--b", "_=1 a1=2"}, RUNS, "ab a=[X='q' Y=$Z] b=[_=1 a1=2]"},
      {{"--ab", "--a", "--b", "--b", "--a"},
       REFUSED,
       "--a: '--b' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)"},
      {{"--ab", "--results=ab.json", "--a", "", "--b", "", "--vsync", "--backend=virtual", "--no-conditions"},
       RUNS,
       "backend=[virtual] vsync results=[ab.json] ab a=[] b=[] no-conditions"},
      {{"--benchmark", "--prometheus=/var/lib/node-exporter/gridmark.prom"},
       RUNS,
       "benchmark prometheus=[/var/lib/node-exporter/gridmark.prom]"},
      {{"--ab", "--a", "", "--b", "", "--prometheus=ab.prom"}, RUNS, "ab a=[] b=[] prometheus=[ab.prom]"},
      {{"--benchmark", "--result-lines=r.txt", "--junit=dir/j.xml"},
       RUNS,
       "benchmark result-lines=[r.txt] junit=[dir/j.xml]"},
      {{"--benchmark", "--baseline=base.json", "--fail-below=0.95", "--fail-below-score=30.5"},
       RUNS,
       "benchmark fail-below=0.94999999999999996 baseline=[base.json] fail-below-score=30.5"},
      {{"--benchmark", "--baseline=base", "--fail-below=1"}, RUNS, "benchmark fail-below=1 baseline=[base]"},
      {{"--benchmark", "--fail-below-score=4294967295"}, RUNS, "benchmark fail-below-score=4294967295"},
      // The options that go with --compare end its files, before or after it
      {{"--compare", "a.json", "b.json", "--fail-below=.5", "--junit=j.xml", "--result-lines=r.txt"},
       RUNS,
       "compare=2,a.json,b.json result-lines=[r.txt] junit=[j.xml] fail-below=0.5"},
      {{"--junit=j.xml", "--compare", "a.json", "b.json", "c.json"},
       RUNS,
       "compare=3,a.json,b.json,c.json junit=[j.xml]"},
      {{"--compare", "a.json", "b.json", "--junit=j.xml", "--objects=5"},
       RUNS,
       "objects=5 compare=2,a.json,b.json junit=[j.xml]"},
      {{"--compare", "a.json", "--junit=j.xml", "b.json"}, REFUSED, "--compare needs two results files or more"},
      {{"--compare", "a.json", "b.json", "--junit=j.xml", "c.json"}, REFUSED, "unknown or invalid option 'c.json'"},
      // Repeated options: the last one counts
      {{"--objects=5", "--objects=6"}, RUNS, "objects=6"},
      {{"--windowed=640x480", "--windowed"}, RUNS, "windowed=1280x720"},
      {{"--windowed", "--windowed=640x480"}, RUNS, "windowed=640x480"},
      {{"--benchmark=a.loads", "--benchmark"}, RUNS, "benchmark list=[a.loads]"},
      {{"--benchmark=a.loads", "--benchmark=b.loads"}, RUNS, "benchmark list=[b.loads]"},
      {{"--frames=5", "--frames=6"}, RUNS, "frames=6"},
      {{"--ab", "--a", "X=1", "--a", "X=2", "--b", ""}, RUNS, "ab a=[X=2] b=[]"},
      {{"--backend=x11", "--backend=kms"}, RUNS, "backend=[kms]"},
      {{"--benchmark", "--stress=3", "--stress"}, RUNS, "benchmark stress loops=3"},
      {{"--help", "--help"}, SHOWS_HELP, ""},
      {{"--vsync", "--vsync"}, RUNS, "vsync"},
      {{"--benchmark", "--duration=1", "--duration=2"}, RUNS, "benchmark duration=2"},
      {{"--validate=a.loads", "--validate"}, RUNS, "validate list=[a.loads]"},
      // Unknown and badly written
      {{"--bogus"}, REFUSED, "unknown or invalid option '--bogus'"},
      {{"fast"}, REFUSED, "unknown or invalid option 'fast'"},
      {{"-h"}, REFUSED, "unknown or invalid option '-h'"},
      {{"--"}, REFUSED, "unknown or invalid option '--'"},
      {{"-"}, REFUSED, "unknown or invalid option '-'"},
      {{""}, REFUSED, "unknown or invalid option ''"},
      {{"--Help"}, REFUSED, "unknown or invalid option '--Help'"},
      {{"--HELP"}, REFUSED, "unknown or invalid option '--HELP'"},
      {{"--frames"}, REFUSED, "unknown or invalid option '--frames'"},
      {{"--objects"}, REFUSED, "unknown or invalid option '--objects'"},
      {{"--display"}, REFUSED, "unknown or invalid option '--display'"},
      {{"--backend"}, REFUSED, "unknown or invalid option '--backend'"},
      {{"--device"}, REFUSED, "unknown or invalid option '--device'"},
      {{"--connector"}, REFUSED, "unknown or invalid option '--connector'"},
      {{"--mode"}, REFUSED, "unknown or invalid option '--mode'"},
      {{"--data-dir"}, REFUSED, "unknown or invalid option '--data-dir'"},
      {{"--keys"}, REFUSED, "unknown or invalid option '--keys'"},
      {{"--duration"}, REFUSED, "unknown or invalid option '--duration'"},
      {{"--repeat"}, REFUSED, "unknown or invalid option '--repeat'"},
      {{"--results"}, REFUSED, "unknown or invalid option '--results'"},
      {{"--stress-load"}, REFUSED, "unknown or invalid option '--stress-load'"},
      {{"--benchmarks"}, REFUSED, "unknown or invalid option '--benchmarks'"},
      {{"--bench"}, REFUSED, "unknown or invalid option '--bench'"},
      {{"--abc"}, REFUSED, "unknown or invalid option '--abc'"},
      {{"--a-b"}, REFUSED, "unknown or invalid option '--a-b'"},
      {{"=x"}, REFUSED, "unknown or invalid option '=x'"},
      {{"--=x"}, REFUSED, "unknown or invalid option '--=x'"},
      {{"--frames 5"}, REFUSED, "unknown or invalid option '--frames 5'"},
      {{"--frames", "5"}, REFUSED, "unknown or invalid option '--frames'"},
      {{"--vsync=1"}, REFUSED, "unknown or invalid option '--vsync=1'"},
      {{"--help=1"}, REFUSED, "unknown or invalid option '--help=1'"},
      {{"--list-devices=yes"}, REFUSED, "unknown or invalid option '--list-devices=yes'"},
      {{"--print-overlay=1"}, REFUSED, "unknown or invalid option '--print-overlay=1'"},
      {{"--no-conditions=1"}, REFUSED, "unknown or invalid option '--no-conditions=1'"},
      {{"--ab=1"}, REFUSED, "unknown or invalid option '--ab=1'"},
      {{"--analyse=1"}, REFUSED, "unknown or invalid option '--analyse=1'"},
      {{"--compare=a.json"}, REFUSED, "unknown or invalid option '--compare=a.json'"},
      {{"--analyze"}, REFUSED, "unknown or invalid option '--analyze'"},
      // Bad values
      {{"--benchmark="}, REFUSED, "unknown or invalid option '--benchmark='"},
      {{"--validate="}, REFUSED, "unknown or invalid option '--validate='"},
      {{"--benchmark", "--stress="}, REFUSED, "unknown or invalid option '--stress='"},
      {{"--benchmark", "--stress=0"}, REFUSED, "unknown or invalid option '--stress=0'"},
      {{"--benchmark", "--stress=1001"}, REFUSED, "unknown or invalid option '--stress=1001'"},
      {{"--benchmark", "--stress=x"}, REFUSED, "unknown or invalid option '--stress=x'"},
      {{"--benchmark", "--repeat=0"}, REFUSED, "unknown or invalid option '--repeat=0'"},
      {{"--benchmark", "--repeat=101"}, REFUSED, "unknown or invalid option '--repeat=101'"},
      {{"--benchmark", "--repeat=-1"}, REFUSED, "unknown or invalid option '--repeat=-1'"},
      {{"--benchmark", "--repeat="}, REFUSED, "unknown or invalid option '--repeat='"},
      {{"--benchmark", "--duration=0"}, REFUSED, "unknown or invalid option '--duration=0'"},
      {{"--benchmark", "--duration=3600.1"}, REFUSED, "unknown or invalid option '--duration=3600.1'"},
      {{"--benchmark", "--duration=-1"}, REFUSED, "unknown or invalid option '--duration=-1'"},
      {{"--benchmark", "--duration=inf"}, REFUSED, "unknown or invalid option '--duration=inf'"},
      {{"--benchmark", "--duration=nan"}, REFUSED, "unknown or invalid option '--duration=nan'"},
      {{"--benchmark", "--duration=1s"}, REFUSED, "unknown or invalid option '--duration=1s'"},
      {{"--benchmark", "--duration="}, REFUSED, "unknown or invalid option '--duration='"},
      {{"--benchmark", "--duration=1e400"}, REFUSED, "unknown or invalid option '--duration=1e400'"},
      {{"--benchmark", "--duration=+1"}, REFUSED, "unknown or invalid option '--duration=+1'"},
      {{"--benchmark", "--duration= 1"}, REFUSED, "unknown or invalid option '--duration= 1'"},
      {{"--frames=0"}, REFUSED, "unknown or invalid option '--frames=0'"},
      {{"--frames=4294967296"}, REFUSED, "unknown or invalid option '--frames=4294967296'"},
      {{"--frames=-5"}, REFUSED, "unknown or invalid option '--frames=-5'"},
      {{"--frames=+5"}, REFUSED, "unknown or invalid option '--frames=+5'"},
      {{"--frames= 5"}, REFUSED, "unknown or invalid option '--frames= 5'"},
      {{"--frames=5x"}, REFUSED, "unknown or invalid option '--frames=5x'"},
      {{"--frames=0x10"}, REFUSED, "unknown or invalid option '--frames=0x10'"},
      {{"--frames="}, REFUSED, "unknown or invalid option '--frames='"},
      {{"--objects=-1"}, REFUSED, "unknown or invalid option '--objects=-1'"},
      {{"--objects=1000001"}, REFUSED, "unknown or invalid option '--objects=1000001'"},
      {{"--objects=4294967295"}, REFUSED, "unknown or invalid option '--objects=4294967295'"},
      {{"--objects=4294967296"}, REFUSED, "unknown or invalid option '--objects=4294967296'"},
      {{"--objects=99999999999999999999"}, REFUSED, "unknown or invalid option '--objects=99999999999999999999'"},
      {{"--objects=5.0"}, REFUSED, "unknown or invalid option '--objects=5.0'"},
      {{"--display=640"}, REFUSED, "unknown or invalid option '--display=640'"},
      {{"--display=0x480"}, REFUSED, "unknown or invalid option '--display=0x480'"},
      {{"--display=640x480x"}, REFUSED, "unknown or invalid option '--display=640x480x'"},
      {{"--display=16385x1"}, REFUSED, "unknown or invalid option '--display=16385x1'"},
      {{"--display=640X480"}, REFUSED, "unknown or invalid option '--display=640X480'"},
      {{"--display=x480"}, REFUSED, "unknown or invalid option '--display=x480'"},
      {{"--display=640x"}, REFUSED, "unknown or invalid option '--display=640x'"},
      {{"--display="}, REFUSED, "unknown or invalid option '--display='"},
      {{"--windowed="}, REFUSED, "unknown or invalid option '--windowed='"},
      {{"--windowed=640"}, REFUSED, "unknown or invalid option '--windowed=640'"},
      {{"--windowed=640x0"}, REFUSED, "unknown or invalid option '--windowed=640x0'"},
      {{"--windowed=640x480@60"}, REFUSED, "unknown or invalid option '--windowed=640x480@60'"},
      {{"--mode=640x480@"}, REFUSED, "unknown or invalid option '--mode=640x480@'"},
      {{"--mode=640x480@0"}, REFUSED, "unknown or invalid option '--mode=640x480@0'"},
      {{"--mode=640x480@1001"}, REFUSED, "unknown or invalid option '--mode=640x480@1001'"},
      {{"--mode=640x480@60x"}, REFUSED, "unknown or invalid option '--mode=640x480@60x'"},
      {{"--mode=x480"}, REFUSED, "unknown or invalid option '--mode=x480'"},
      {{"--mode="}, REFUSED, "unknown or invalid option '--mode='"},
      {{"--mode=640x480x60"}, REFUSED, "unknown or invalid option '--mode=640x480x60'"},
      {{"--mode=16385x480"}, REFUSED, "unknown or invalid option '--mode=16385x480'"},
      {{"--benchmark", "--results=run.txt"}, REFUSED, "unknown or invalid option '--results=run.txt'"},
      {{"--benchmark", "--results=.json"}, REFUSED, "unknown or invalid option '--results=.json'"},
      {{"--benchmark", "--results=dir/.json"}, REFUSED, "unknown or invalid option '--results=dir/.json'"},
      {{"--benchmark", "--results="}, REFUSED, "unknown or invalid option '--results='"},
      {{"--benchmark", "--results=run.JSON"}, REFUSED, "unknown or invalid option '--results=run.JSON'"},
      {{"--data-dir="}, REFUSED, "unknown or invalid option '--data-dir='"},
      {{"--analyse", "--keys="}, REFUSED, "unknown or invalid option '--keys='"},
      {{"--connector="}, REFUSED, "unknown or invalid option '--connector='"},
      {{"--device="}, REFUSED, "unknown or invalid option '--device='"},
      {{"--backend="}, REFUSED, "unknown or invalid option '--backend='"},
      {{"--benchmark", "--stress", "--stress-load="}, REFUSED, "unknown or invalid option '--stress-load='"},
      {{"--benchmark", "--prometheus=g.txt"}, REFUSED, "unknown or invalid option '--prometheus=g.txt'"},
      {{"--benchmark", "--prometheus=.prom"}, REFUSED, "unknown or invalid option '--prometheus=.prom'"},
      {{"--benchmark", "--prometheus=dir/.prom"}, REFUSED, "unknown or invalid option '--prometheus=dir/.prom'"},
      {{"--benchmark", "--prometheus=g.prom.tmp"}, REFUSED, "unknown or invalid option '--prometheus=g.prom.tmp'"},
      {{"--benchmark", "--prometheus"}, REFUSED, "unknown or invalid option '--prometheus'"},
      {{"--benchmark", "--result-lines=r.json"}, REFUSED, "unknown or invalid option '--result-lines=r.json'"},
      {{"--benchmark", "--result-lines="}, REFUSED, "unknown or invalid option '--result-lines='"},
      {{"--benchmark", "--junit=results.json"}, REFUSED, "unknown or invalid option '--junit=results.json'"},
      {{"--benchmark", "--junit=j.XML"}, REFUSED, "unknown or invalid option '--junit=j.XML'"},
      {{"--compare", "a.json", "b.json", "--fail-below=0"}, REFUSED, "unknown or invalid option '--fail-below=0'"},
      {{"--compare", "a.json", "b.json", "--fail-below=1.01"},
       REFUSED,
       "unknown or invalid option '--fail-below=1.01'"},
      {{"--compare", "a.json", "b.json", "--fail-below=-0.5"},
       REFUSED,
       "unknown or invalid option '--fail-below=-0.5'"},
      {{"--compare", "a.json", "b.json", "--fail-below=95%"}, REFUSED, "unknown or invalid option '--fail-below=95%'"},
      {{"--compare", "a.json", "b.json", "--fail-below"}, REFUSED, "unknown or invalid option '--fail-below'"},
      {{"--benchmark", "--fail-below-score=0"}, REFUSED, "unknown or invalid option '--fail-below-score=0'"},
      {{"--benchmark", "--fail-below-score=nan"}, REFUSED, "unknown or invalid option '--fail-below-score=nan'"},
      {{"--benchmark", "--fail-below=0.9", "--baseline="}, REFUSED, "unknown or invalid option '--baseline='"},
      {{"--a"}, REFUSED, "--a needs the environment: --a 'NAME=VALUE ...'"},
      {{"--ab", "--b"}, REFUSED, "--b needs the environment: --b 'NAME=VALUE ...'"},
      {{"--ab", "--a", "X=1", "--b"}, REFUSED, "--b needs the environment: --b 'NAME=VALUE ...'"},
      {{"--compare"}, REFUSED, "--compare needs two results files or more"},
      {{"--compare", "a.json"}, REFUSED, "--compare needs two results files or more"},
      {{"--benchmark", "--objects=5", "--frames=0"}, REFUSED, "unknown or invalid option '--frames=0'"},
      {{"--bogus", "--help"}, REFUSED, "unknown or invalid option '--bogus'"},
      {{"--frames=0", "--bogus"}, REFUSED, "unknown or invalid option '--frames=0'"},
      // Every rule alone
      {{"--benchmark", "--compare", "a.json", "b.json"},
       REFUSED,
       "--compare reads the results of earlier runs; it does not run with --benchmark, --analyse, --ab or --validate"},
      {{"--analyse", "--compare", "a.json", "b.json"},
       REFUSED,
       "--compare reads the results of earlier runs; it does not run with --benchmark, --analyse, --ab or --validate"},
      {{"--ab", "--compare", "a.json", "b.json"},
       REFUSED,
       "--compare reads the results of earlier runs; it does not run with --benchmark, --analyse, --ab or --validate"},
      {{"--validate", "--compare", "a.json", "b.json"},
       REFUSED,
       "--compare reads the results of earlier runs; it does not run with --benchmark, --analyse, --ab or --validate"},
      {{"--validate", "--benchmark"},
       REFUSED,
       "--validate is a run of its own, not with --benchmark, --analyse or --ab (--benchmark checks each load's "
       "picture too)"},
      {{"--validate", "--analyse"},
       REFUSED,
       "--validate is a run of its own, not with --benchmark, --analyse or --ab (--benchmark checks each load's "
       "picture too)"},
      {{"--validate", "--ab", "--a", "", "--b", ""},
       REFUSED,
       "--validate is a run of its own, not with --benchmark, --analyse or --ab (--benchmark checks each load's "
       "picture too)"},
      {{"--validate", "--objects=5"},
       REFUSED,
       "--objects, --print-overlay and --frames do not apply to --validate: a load list gives each load"},
      {{"--validate", "--print-overlay"},
       REFUSED,
       "--objects, --print-overlay and --frames do not apply to --validate: a load list gives each load"},
      {{"--validate", "--frames=5"},
       REFUSED,
       "--objects, --print-overlay and --frames do not apply to --validate: a load list gives each load"},
      {{"--a", "X=1"}, REFUSED, "--a and --b belong to --ab"},
      {{"--b", "X=1"}, REFUSED, "--a and --b belong to --ab"},
      {{"--a", "X=1", "--b", "X=2"}, REFUSED, "--a and --b belong to --ab"},
      {{"--ab"},
       REFUSED,
       "--ab needs --a 'NAME=VALUE ...' and --b 'NAME=VALUE ...', the two sides' environments ('' for none)"},
      {{"--ab", "--a", "X=1"},
       REFUSED,
       "--ab needs --a 'NAME=VALUE ...' and --b 'NAME=VALUE ...', the two sides' environments ('' for none)"},
      {{"--ab", "--b", "X=1"},
       REFUSED,
       "--ab needs --a 'NAME=VALUE ...' and --b 'NAME=VALUE ...', the two sides' environments ('' for none)"},
      {{"--ab", "--a", "1X=2", "--b", ""},
       REFUSED,
       "--a: '1X=2' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)"},
      {{"--ab", "--a", "X", "--b", ""},
       REFUSED,
       "--a: 'X' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)"},
      {{"--ab", "--a", "X=1 X=2", "--b", ""}, REFUSED, "--a: X is given twice"},
      {{"--ab", "--a", "X-Y=1", "--b", ""},
       REFUSED,
       "--a: 'X-Y=1' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)"},
      {{"--ab", "--a", "", "--b", "=1"},
       REFUSED,
       "--b: '=1' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)"},
      {{"--ab", "--a", "", "--b", "X=1 Y=2 X=3"}, REFUSED, "--b: X is given twice"},
      {{"--analyse", "--benchmark", "--keys=x"},
       REFUSED,
       "--keys belongs to --analyse without --benchmark: a load list gives each load's keys=K"},
      {{"--keys=x"}, REFUSED, "--keys belongs to --analyse without --benchmark: a load list gives each load's keys=K"},
      {{"--benchmark", "--keys=x"},
       REFUSED,
       "--keys belongs to --analyse without --benchmark: a load list gives each load's keys=K"},
      {{"--analyse", "--print-overlay"},
       REFUSED,
       "--print-overlay does not apply to --analyse: printing every frame would be measured too"},
      {{"--stress"}, REFUSED, "--stress and --stress-load belong to --benchmark"},
      {{"--stress-load=few"}, REFUSED, "--stress and --stress-load belong to --benchmark"},
      {{"--stress=3"}, REFUSED, "--stress and --stress-load belong to --benchmark"},
      {{"--benchmark", "--analyse", "--stress"},
       REFUSED,
       "--stress and --analyse do not go together: a stability run measures one load as it stands"},
      {{"--benchmark", "--ab", "--a", "", "--b", "", "--stress"},
       REFUSED,
       "--ab does not go with --analyse or --stress: it compares two sides over every load of the list"},
      {{"--ab", "--a", "", "--b", "", "--analyse"},
       REFUSED,
       "--ab does not go with --analyse or --stress: it compares two sides over every load of the list"},
      {{"--duration=1"}, REFUSED, "--duration, --repeat and --results belong to --benchmark, --analyse or --ab"},
      {{"--repeat=2"}, REFUSED, "--duration, --repeat and --results belong to --benchmark, --analyse or --ab"},
      {{"--results=x.json"}, REFUSED, "--duration, --repeat and --results belong to --benchmark, --analyse or --ab"},
      {{"--benchmark", "--stress-load=few"},
       REFUSED,
       "--stress-load names the load of a stress run: give --stress too"},
      {{"--benchmark", "--stress=3", "--repeat=2"},
       REFUSED,
       "give --stress=LOOPS or --repeat, not both: a stress run's loops are its repeats"},
      {{"--benchmark", "--stress", "--repeat=2"},
       REFUSED,
       "give --stress=LOOPS or --repeat, not both: a stress run's loops are its repeats"},
      {{"--benchmark", "--stress=1"},
       REFUSED,
       "--stress: a verdict compares loops, and one loop has none to compare with: give --stress=2 or more "
       "(default 20)"},
      {{"--benchmark", "--objects=5"},
       REFUSED,
       "--objects does not apply to --benchmark or --ab: a load list gives each load's objects=N"},
      {{"--ab", "--a", "", "--b", "", "--objects=5"},
       REFUSED,
       "--objects does not apply to --benchmark or --ab: a load list gives each load's objects=N"},
      {{"--benchmark", "--print-overlay"},
       REFUSED,
       "--print-overlay does not apply to --benchmark or --ab: printing every frame would be measured too"},
      {{"--ab", "--a", "", "--b", "", "--print-overlay"},
       REFUSED,
       "--print-overlay does not apply to --benchmark or --ab: printing every frame would be measured too"},
      {{"--benchmark", "--frames=10", "--duration=1"}, REFUSED, "give --duration or --frames, not both"},
      {{"--analyse", "--frames=10", "--duration=1"}, REFUSED, "give --duration or --frames, not both"},
      {{"--ab", "--a", "", "--b", "", "--frames=10", "--duration=1"}, REFUSED, "give --duration or --frames, not both"},
      {{"--frames=10", "--duration=1"},
       REFUSED,
       "--duration, --repeat and --results belong to --benchmark, --analyse or --ab"},
      {{"--prometheus=g.prom"}, REFUSED, "--prometheus belongs to --benchmark or --ab"},
      {{"--compare", "a.json", "b.json", "--prometheus=g.prom"},
       REFUSED,
       "--prometheus belongs to --benchmark or --ab"},
      {{"--validate", "--prometheus=g.prom"}, REFUSED, "--prometheus belongs to --benchmark or --ab"},
      {{"--benchmark", "--analyse", "--prometheus=g.prom"},
       REFUSED,
       "--prometheus does not go with --analyse or --stress: it gives the figures of the loads of a list"},
      {{"--benchmark", "--stress", "--prometheus=g.prom"},
       REFUSED,
       "--prometheus does not go with --analyse or --stress: it gives the figures of the loads of a list"},
      {{"--result-lines=r.txt"}, REFUSED, "--result-lines and --junit belong to --benchmark or --compare"},
      {{"--junit=j.xml"}, REFUSED, "--result-lines and --junit belong to --benchmark or --compare"},
      {{"--validate", "--junit=j.xml"}, REFUSED, "--result-lines and --junit belong to --benchmark or --compare"},
      {{"--ab", "--a", "", "--b", "", "--junit=j.xml"},
       REFUSED,
       "--result-lines and --junit belong to --benchmark or --compare"},
      {{"--ab", "--benchmark=x.loads", "--a", "", "--b", "", "--result-lines=r.txt"},
       REFUSED,
       "--result-lines, --junit, --baseline and --fail-below-score do not go with --ab, --analyse or --stress: they "
       "judge each load of a --benchmark run"},
      {{"--benchmark", "--analyse", "--junit=j.xml"},
       REFUSED,
       "--result-lines, --junit, --baseline and --fail-below-score do not go with --ab, --analyse or --stress: they "
       "judge each load of a --benchmark run"},
      {{"--benchmark", "--stress", "--baseline=b.json", "--fail-below=0.9"},
       REFUSED,
       "--result-lines, --junit, --baseline and --fail-below-score do not go with --ab, --analyse or --stress: they "
       "judge each load of a --benchmark run"},
      {{"--benchmark", "--analyse", "--fail-below-score=10"},
       REFUSED,
       "--result-lines, --junit, --baseline and --fail-below-score do not go with --ab, --analyse or --stress: they "
       "judge each load of a --benchmark run"},
      {{"--fail-below=0.9"},
       REFUSED,
       "--fail-below compares two runs: give --compare BASE.json NEW.json, or --benchmark with --baseline=BASE.json"},
      {{"--benchmark", "--fail-below=0.9"},
       REFUSED,
       "--fail-below compares two runs: give --compare BASE.json NEW.json, or --benchmark with --baseline=BASE.json"},
      {{"--benchmark", "--baseline=b.json"},
       REFUSED,
       "--baseline is what --fail-below compares with: give --fail-below=RATIO too"},
      {{"--baseline=b.json", "--fail-below=0.9"},
       REFUSED,
       "--baseline belongs to --benchmark (with --compare the first file is the baseline)"},
      {{"--compare", "a.json", "b.json", "--baseline=b.json", "--fail-below=0.9"},
       REFUSED,
       "--baseline belongs to --benchmark (with --compare the first file is the baseline)"},
      {{"--fail-below-score=5"}, REFUSED, "--fail-below-score belongs to --benchmark: a floor for the run's score"},
      {{"--compare", "a.json", "b.json", "--fail-below-score=5"},
       REFUSED,
       "--fail-below-score belongs to --benchmark: a floor for the run's score"},
      {{"--ab", "--compare", "a.json", "b.json", "--junit=j.xml"},
       REFUSED,
       "--compare reads the results of earlier runs; it does not run with --benchmark, --analyse, --ab or --validate"},
      // Several rules broken: the first in order is said
      {{"--validate", "--benchmark", "--objects=5"},
       REFUSED,
       "--validate is a run of its own, not with --benchmark, --analyse or --ab (--benchmark checks each load's "
       "picture too)"},
      {{"--ab", "--a", "1X=2", "--b", "", "--keys=x"},
       REFUSED,
       "--a: '1X=2' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)"},
      {{"--a", "1X=2"}, REFUSED, "--a and --b belong to --ab"},
      {{"--ab", "--a", "", "--b", "", "--analyse", "--print-overlay"},
       REFUSED,
       "--print-overlay does not apply to --analyse: printing every frame would be measured too"},
      {{"--keys=x", "--print-overlay"},
       REFUSED,
       "--keys belongs to --analyse without --benchmark: a load list gives each load's keys=K"},
      {{"--analyse", "--benchmark", "--stress", "--print-overlay"},
       REFUSED,
       "--print-overlay does not apply to --analyse: printing every frame would be measured too"},
      {{"--benchmark", "--stress-load=few", "--repeat=2"},
       REFUSED,
       "--stress-load names the load of a stress run: give --stress too"},
      {{"--benchmark", "--stress=1", "--repeat=2"},
       REFUSED,
       "give --stress=LOOPS or --repeat, not both: a stress run's loops are its repeats"},
      {{"--benchmark", "--stress", "--repeat=2", "--objects=5"},
       REFUSED,
       "give --stress=LOOPS or --repeat, not both: a stress run's loops are its repeats"},
      {{"--benchmark", "--objects=5", "--print-overlay", "--frames=1", "--duration=1"},
       REFUSED,
       "--objects does not apply to --benchmark or --ab: a load list gives each load's objects=N"},
      {{"--stress", "--duration=1"}, REFUSED, "--stress and --stress-load belong to --benchmark"},
      {{"--analyse", "--objects=5", "--print-overlay"},
       REFUSED,
       "--print-overlay does not apply to --analyse: printing every frame would be measured too"},
      {{"--duration=1", "--frames=5"},
       REFUSED,
       "--duration, --repeat and --results belong to --benchmark, --analyse or --ab"},
      {{"--ab", "--stress", "--a", "", "--b", "", "--benchmark", "--analyse"},
       REFUSED,
       "--stress and --analyse do not go together: a stability run measures one load as it stands"},
      {{"--validate", "--ab"},
       REFUSED,
       "--validate is a run of its own, not with --benchmark, --analyse or --ab (--benchmark checks each load's "
       "picture too)"},
      {{"--validate", "--a", "X=1"}, REFUSED, "--a and --b belong to --ab"},
      {{"--ab", "--keys=x", "--a", "X=1"},
       REFUSED,
       "--ab needs --a 'NAME=VALUE ...' and --b 'NAME=VALUE ...', the two sides' environments ('' for none)"},
      {{"--ab", "--a", "1X", "--b", "2Y"},
       REFUSED,
       "--a: '1X' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)"},
      {{"--validate", "--stress"}, REFUSED, "--stress and --stress-load belong to --benchmark"},
      {{"--validate", "--duration=1"},
       REFUSED,
       "--duration, --repeat and --results belong to --benchmark, --analyse or --ab"},
      {{"--validate", "--keys=x"},
       REFUSED,
       "--keys belongs to --analyse without --benchmark: a load list gives each load's keys=K"},
      {{"--analyse", "--stress-load=few"}, REFUSED, "--stress and --stress-load belong to --benchmark"},
      {{"--analyse", "--a", "X=1"}, REFUSED, "--a and --b belong to --ab"},
      {{"--stress-load=few", "--keys=x", "--analyse"}, REFUSED, "--stress and --stress-load belong to --benchmark"},
      {{"--benchmark", "--ab", "--a", "", "--b", "", "--stress", "--repeat=2"},
       REFUSED,
       "--ab does not go with --analyse or --stress: it compares two sides over every load of the list"},
      {{"--results=x.json", "--keys=x", "--stress"},
       REFUSED,
       "--keys belongs to --analyse without --benchmark: a load list gives each load's keys=K"},
      {{"--print-overlay", "--objects=3", "--ab", "--b", "", "--a", ""},
       REFUSED,
       "--objects does not apply to --benchmark or --ab: a load list gives each load's objects=N"},
  };
  // Fetched once, ahead of the rows, for the help rows and for the refusals that carry it. As it
  // comes from --help itself, those rows prove that the text is the same each time, not that its
  // contents are right; the next test looks at those.
  const std::string usage = UsageText();
  for (const LineCase& c : cases) {
    std::string line;
    // Each word gets quotes of its own, so that a failure shows where it ends. The words --ab, --a
    // and an empty one are traced as gridmark '--ab' '--a' '', where the empty value would
    // otherwise be invisible.
    for (const std::string& argument : c.arguments) {
      line += " '" + argument + "'";
    }
    // Added to each failure in this pass of the loop. Without it a failure would point at the
    // checks below, which are the same lines for every row.
    SCOPED_TRACE("gridmark" + line);
    // Declared inside the loop because Parse needs an empty argv, and because options left over
    // from the row before would appear in Described.
    ParseOutcome outcome;
    Parse(c.arguments, &outcome);
    // Ends the whole test, not only this row: the checks below choose what to compare by the
    // expected status and would mislead after another one. The parser's words on standard error
    // are added, which for a line wrongly refused give the reason.
    ASSERT_EQ(outcome.status, c.status) << outcome.err;
    switch (c.status) {
      case RUNS:
        EXPECT_EQ(Described(outcome.options), c.pExpected);
        // Joined, because an accepted line may print on neither stream; a warning beside correct
        // options would fail here.
        EXPECT_EQ(outcome.out + outcome.err, "");
        break;
      case SHOWS_HELP:
        // The full text is expected whatever stood before or after --help, so --objects=5 --help
        // must print just what --help alone does.
        EXPECT_EQ(outcome.out, usage);
        EXPECT_EQ(outcome.err, "");
        break;
      // The rows use three statuses, and the assertion above has made sure that the parser
      // returned the expected one, so what arrives here is REFUSED.
      default: {
        // A value or a name the table does not read is followed by the usage
        // text; a rule broken is said alone.
        const std::string said = std::string("gridmark: ") + c.pExpected + "\n";
        // Told from the expected reason itself, so the rows need no field for it. --frames=0 has
        // the phrase and must be followed by the usage text. --a with nothing after it does not
        // have it: its row expects only the line saying that the option needs the environment.
        const bool unread = said.find("unknown or invalid option '") != std::string::npos;
        // Compared whole, with the newline that ends the reason, so a second reason after the
        // first would fail. For a line that breaks several rules this proves that one alone is
        // reported.
        EXPECT_EQ(outcome.err, unread ? said + usage : said);
        // Even a refusal that shows the usage text keeps standard output empty; there the text
        // belongs to standard error, unlike after --help.
        EXPECT_EQ(outcome.out, "");
      }
    }
  }
}

// The options a text names: "--name" not followed by more of a name.
std::set<std::string> OptionsNamed(const std::string& text) {
  // The match takes as many parts as it can: "--fail-below-score=30" yields --fail-below-score and
  // does not count as naming --fail-below. A capital, a digit, = or [ ends a name, so
  // "--windowed=640x480" yields --windowed. A bare "--" yields nothing, since a small letter must
  // follow. An option with a digit in its name would be cut short here and never equal its row in
  // the table.
  const std::regex option("--[a-z]+(-[a-z]+)*");
  std::set<std::string> names;
  // The iterator keeps a pointer to the regex and positions in the text, so both must outlive the
  // loop; hence the regex is a named variable and not a temporary. A default-made iterator marks
  // the end.
  for (std::sregex_iterator match(text.begin(), text.end(), option); match != std::sregex_iterator(); ++match) {
    // A set, so an option that a text names several times counts once, and the order in which a
    // document lists its options does not matter.
    names.insert(match->str());
  }
  return names;
}

// The names the parser's own table holds, as a set that can be compared with what OptionsNamed
// finds. For that, pName has to carry the leading dashes, since OptionsNamed keeps them.
std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const OptionRow& row : OptionRows()) {
    names.insert(row.pName);
  }
  return names;
}

// Every option is named in the usage text, whose lines keep to its width;
// --backend offers the display backends this build has, and no other.
TEST(CommandLine, UsageNamesEveryOptionAndTheBackendsOfThisBuild) {
  const std::string usage = UsageText();
  // Equal sets, so this fails both for an option of the table that the text leaves out and for a
  // name in the text that the table lacks. A mention anywhere in the text is enough, be it in
  // another option's description.
  EXPECT_EQ(OptionsNamed(usage), TableNames());
  std::istringstream lines(usage);
  // getline drops the newline, so the size is that of the line itself. It counts bytes, so a
  // character outside ASCII would count as more than one.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 77u) << line;
  }
  // The two blanks in front and the =NAME behind find the entry of the option itself, not a
  // mention of --backend in another entry.
  const size_t backendAt = usage.find("  --backend=NAME");
  // The test has to stop here when the entry is missing: substr throws when it is given npos as
  // its start.
  ASSERT_NE(backendAt, std::string::npos) << usage;
  // Cuts out the one entry, from its first line up to the next line that starts an option, with
  // its continuation lines. Names such as virtual or kms may stand elsewhere in the usage text and
  // must not count. Were this the last entry, find would give npos and the length would be huge,
  // which substr trims to the end of the text.
  const std::string backendWords = usage.substr(backendAt, usage.find("\n  --", backendAt) - backendAt);
  std::set<std::string> built;
  // The name is declared in the loop's condition, so the null pointer returned past the last
  // backend ends the loop. The backends are thus asked for by index from 0 until the first null.
  for (size_t index = 0; const char* pName = HostBackendNameAt(index); ++index) {
    built.insert(pName);
  }
  // Names that a build may or may not have. A new backend must be added here, or the loop would
  // not notice whether the usage text offers it.
  for (const char* pName : {"wayland", "x11", "kms", "virtual"}) {
    // Checked both ways: in a build without kms, built.count("kms") is 0, so the entry must not
    // hold that word, and in a build with it the entry must. The search is for plain text, so a
    // mention in the entry's description counts as an offer.
    EXPECT_EQ(backendWords.find(pName) != std::string::npos, built.count(pName) == 1) << pName << ":\n" << backendWords;
  }
}

// Reads a document from the source tree, whose path the build passes in as GRIDMARK_SOURCE_DIR, so
// the test does not depend on the folder it is started in. A file that cannot be opened gives an
// empty string and no error of its own; the comparison with the table then fails, because no
// options are found.
std::string SourceFile(const char* pPath) {
  std::ifstream file(std::string(GRIDMARK_SOURCE_DIR) + "/" + pPath);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// From the line that starts the section to the next line that starts one.
std::string Section(const std::string& text, const std::string& start, const std::string& nextStart) {
  // The newline in front ties the match to the start of a line, so the same words inside a
  // paragraph are passed over. It also means that a heading on the very first line of a text is
  // not found.
  const size_t from = text.find("\n" + start);
  if (from == std::string::npos) {
    // A missing or renamed heading yields no text and so no options, which the callers' comparison
    // with the table turns into a failure.
    return "";
  }
  // The search for the next heading starts one past the newline that was found, or it could stop
  // at this same heading and give an empty section. For the last section find gives npos, and
  // substr trims the resulting length to the end. Smaller headings stay inside: "## " at the start
  // of a line does not match "### ".
  return text.substr(from, text.find("\n" + nextStart, from + 1) - from);
}

// The README's Options section and the manual page's OPTIONS name the
// options of the table, each of them and no other; no other part of the
// manual page names an option the table lacks.
TEST(CommandLine, DocumentsNameTheOptionsOfTheTable) {
  const std::set<std::string> table = TableNames();
  const std::string readme = SourceFile("README.md");
  // Only this section of the README is compared, and as a set: an option missing from it fails,
  // and so does one that the table does not have. Other sections may name options of other
  // programs.
  EXPECT_EQ(OptionsNamed(Section(readme, "## Options\n", "## ")), table) << "README.md's Options";
  // A manual page writes a hyphen as \- so that it is printed as a plain minus. As \-\-fail\-below
  // has no two dashes side by side, OptionsNamed would find nothing in it; with the backslashes
  // gone it reads --fail-below.
  const std::string manualPage = std::regex_replace(SourceFile("packaging/gridmark.1"), std::regex(R"(\\-)"), "-");
  // Works on the text with its hyphens already restored. Passing ".SH " as the next start keeps
  // subsections, which open with another macro, within OPTIONS.
  EXPECT_EQ(OptionsNamed(Section(manualPage, ".SH OPTIONS\n", ".SH ")), table) << "gridmark.1's OPTIONS";
  // Goes over the whole page, examples and all, but in one direction only: what is named must be
  // in the table, while an option need not be mentioned outside OPTIONS. An unreadable page would
  // give this loop nothing to do; the comparison above is what fails then.
  for (const std::string& name : OptionsNamed(manualPage)) {
    // An EXPECT inside the loop, so that one run reports all the stale names of the page and not
    // just the first.
    EXPECT_EQ(table.count(name), 1u) << name << " in gridmark.1";
  }
}

}  // namespace
