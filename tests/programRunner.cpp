/*
 * Starts the program under test as a child process and turns its end and its output into values a
 * test can check. Spawn empties the output files and forks, ExecProgram turns the child into the
 * program, and WaitForEnd waits for it and reads the files back; in between, the waiting functions
 * poll those files or the key pipe. Command and environment are shared by the whole test process
 * and have to be set before a start to count for it. The rest manages run folders and files, and
 * reads overlay rows and PPM pictures.
 */
#include "programRunner.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> programEnvironment;
std::vector<std::string> programCommand = {GRIDMARK_PROGRAM};

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// Replaces the child with the program; a file size limit above 0 holds in it.
[[noreturn]] void ExecProgram(const std::string& folder, const std::vector<std::string>& arguments, int input,
                              int out, int err, long fileSizeLimit) {
  if (fileSizeLimit > 0) {
    // The limit and the ignored signal both outlast execvp. The limit holds for .out and .err as
    // well, since the program writes these files itself.
    const rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
    // A write past the limit then fails as on a full disk, instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
  }
  // Copies made by dup2 do not carry close-on-exec, so the streams stay open in the program while
  // the output descriptors from Spawn close.
  dup2(input, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // From here on a relative path in programCommand starts from the run folder. _exit skips the
  // exit handlers and unflushed buffers copied from the test process.
  if (chdir(folder.c_str()) != 0) {
    _exit(127);
  }
  UseProgramEnvironment();
  // Holds pointers into programCommand and arguments, which stay in place until execvp. A command
  // of two words and one argument give four entries, the last being the null pointer that execvp
  // needs.
  std::vector<char*> argv;
  for (const std::string& word : programCommand) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// The output files are emptied before the program starts, so that nothing
// a previous run left in them is taken for this run's output.
int Spawn(const std::string& folder, const std::vector<std::string>& arguments, int input,
          const std::string& outPath, const std::string& errPath, long fileSizeLimit = 0) {
  // Opened in the parent, so a relative path counts from the test's own folder, and the file is
  // already empty when Spawn returns and polling begins.
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int pid = fork();
  if (pid == 0) {
    ExecProgram(folder, arguments, input, out, err, fileSizeLimit);
  }
  close(out);
  close(err);
  return pid;
}

}  // namespace

void SetProgramEnvironment(const std::vector<std::string>& assignments) {
  programEnvironment = assignments;
}

void UseProgramEnvironment() {
  // Cleared first, so that a DISPLAY among the assignments is not removed again.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (std::string& assignment : programEnvironment) {
    // putenv keeps the pointer instead of copying, so the loop goes by reference: a copy made for
    // one turn would be gone before the exec.
    putenv(assignment.data());
  }
}

std::string MakeRunFolder() {
  char templatePath[] = "/tmp/gridmark-runXXXXXX";
  const std::string folder = mkdtemp(templatePath);
  DIR* pDir = opendir(GRIDMARK_DATA_DIR);
  while (dirent* pEntry = readdir(pDir)) {
    // Passes over . and .. along with hidden files.
    if (pEntry->d_name[0] == '.') {
      continue;
    }
    const std::string target = std::string(GRIDMARK_DATA_DIR) + "/" + pEntry->d_name;
    if (symlink(target.c_str(), (folder + "/" + pEntry->d_name).c_str()) != 0) {
      perror("symlink");
    }
  }
  closedir(pDir);
  return folder;
}

void RemoveRunFolder(const std::string& folder) {
  // Depth first and without following links: the links to the data files go,
  // the files stay.
  const auto removeEntry = [](const char* pPath, const struct stat*, int, FTW*) {
    // The result is ignored and 0 returned, so nftw goes on when one entry cannot be removed.
    remove(pPath);
    return 0;
  };
  nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void SetProgramCommand(const std::vector<std::string>& command) {
  programCommand = command;
}

// A file that cannot be opened gives an empty string, just as an empty one does; ProcessState
// relies on this for a process that is gone.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  unlink(path.c_str());  // replace a link to a shared data file, not its target
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

RgbImage ReadPicture(const std::string& path) {
  const std::string bytes = ReadFile(path);
  RgbImage image = {};
  std::string problem;
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), &image, &problem)) << path << ": " << problem;
  return image;
}

void WritePicture(const std::string& path, const RgbImage& image) {
  WriteFile(path, EncodePng(image));
}

namespace {

ProgramResult RunWithKeysAndLimit(const std::string& folder, const std::vector<std::string>& arguments,
                                  const std::string& keys, int timeoutSeconds, long fileSizeLimit) {
  // In a regular file the input ends after the last key, with no pipe to hold open, hence keyPipe
  // -1 below. The file names are fixed, so runs at the same time need separate folders.
  const std::string keysPath = folder + "/.keys";
  WriteFile(keysPath, keys);
  const int input = open(keysPath.c_str(), O_RDONLY);
  RunningProgram program = {Spawn(folder, arguments, input, folder + "/.out", folder + "/.err", fileSizeLimit),
                            -1, folder + "/.out", folder + "/.err"};
  close(input);
  return WaitForEnd(&program, timeoutSeconds);
}

}  // namespace

ProgramResult RunWithKeys(const std::string& folder, const std::vector<std::string>& arguments,
                          const std::string& keys, int timeoutSeconds) {
  return RunWithKeysAndLimit(folder, arguments, keys, timeoutSeconds, 0);
}

ProgramResult RunWithKeysOnAFullDisk(const std::string& folder, const std::vector<std::string>& arguments,
                                     const std::string& keys, long fileSizeLimit) {
  return RunWithKeysAndLimit(folder, arguments, keys, GENEROUS_TIMEOUT_SECONDS, fileSizeLimit);
}

// The path read back differs from the one written because /dev/full reads as endless zero bytes,
// which ReadFile would never finish.
ProgramResult RunWithOutputTo(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::string& outPath) {
  const int input = open("/dev/null", O_RDONLY);
  // What the end reads back as standard output: nothing.
  RunningProgram program = {Spawn(folder, arguments, input, outPath, folder + "/.err"), -1, "/dev/null",
                            folder + "/.err"};
  close(input);
  return WaitForEnd(&program);
}

RunningProgram StartWithOpenInput(const std::string& folder, const std::vector<std::string>& arguments,
                                  bool inputFromDevNull) {
  RunningProgram program = {-1, -1, folder + "/.out", folder + "/.err"};
  int input = -1;
  if (inputFromDevNull) {
    input = open("/dev/null", O_RDONLY);
  } else {
    int fds[2];
    if (pipe(fds) != 0) {
      return program;
    }
    input = fds[0];
    program.keyPipe = fds[1];
    // Otherwise the program would inherit a write end of its own input and could not see that
    // input end when the test closes its side.
    fcntl(program.keyPipe, F_SETFD, FD_CLOEXEC);
  }
  program.pid = Spawn(folder, arguments, input, program.outPath, program.errPath);
  close(input);
  return program;
}

// Polls the program's standard output (or error) until it satisfies the condition.
template <typename Condition>
bool WaitForOutputThat(const RunningProgram& program, int timeoutSeconds, Condition isSatisfied,
                       bool standardError = false) {
  const double deadline = Now() + timeoutSeconds;
  while (Now() < deadline) {
    // Reads the whole file again each time, so a text written in two pieces is found once the
    // second is there.
    if (isSatisfied(ReadFile(standardError ? program.errPath : program.outPath))) {
      return true;
    }
    int status;
    // An ended program stops the wait here instead of using up the timeout.
    if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
      return false;
    }
    usleep(20000);
  }
  return false;
}

bool WaitForOutput(const RunningProgram& program, const std::string& text, int timeoutSeconds) {
  return WaitForOutputThat(program, timeoutSeconds,
                           [&text](const std::string& out) { return out.find(text) != std::string::npos; });
}

bool WaitForErrorOutput(const RunningProgram& program, const std::string& text, int timeoutSeconds) {
  return WaitForOutputThat(
      program, timeoutSeconds, [&text](const std::string& err) { return err.find(text) != std::string::npos; }, true);
}

// A pipe tells from either end how much it holds.
bool TypeAndWaitUntilTaken(const RunningProgram& program, const std::string& keys) {
  if (write(program.keyPipe, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    return false;
  }
  // Ignores the output and borrows the loop for its timeout and its check for an ended program.
  // After typing xx the pipe holds at most 2 bytes; 0 means both were read.
  return WaitForOutputThat(program, GENEROUS_TIMEOUT_SECONDS, [&program](const std::string&) {
    int waiting = -1;
    return ioctl(program.keyPipe, FIONREAD, &waiting) == 0 && waiting == 0;
  });
}

bool WaitForFramesBeyond(const RunningProgram& program, int frameCount, int timeoutSeconds) {
  // A frame counts from its first row on: with frameCount 3 the wait is over once the fourth frame
  // has begun, perhaps before its other rows are there.
  return WaitForOutputThat(program, timeoutSeconds,
                           [frameCount](const std::string& out) { return CountFrames(out) > frameCount; });
}

ProgramResult WaitForEnd(RunningProgram* pProgram, int timeoutSeconds) {
  ProgramResult result = {false, -1, 0, false, "", ""};
  const double deadline = Now() + timeoutSeconds;
  int status = 0;
  while (waitpid(pProgram->pid, &status, WNOHANG) == 0) {
    if (Now() > deadline) {
      result.timedOut = true;
      // SIGKILL cannot be caught, so the blocking waitpid returns. A run killed here reads as
      // exited false, exitStatus -1 and terminatingSignal 9.
      kill(pProgram->pid, SIGKILL);
      waitpid(pProgram->pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  // Kept open until now, so that the program's input did not end while it was awaited. The -1
  // keeps a second call from closing a reused descriptor.
  if (pProgram->keyPipe >= 0) {
    close(pProgram->keyPipe);
    pProgram->keyPipe = -1;
  }
  result.exited = WIFEXITED(status);
  result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
  result.terminatingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = ReadFile(pProgram->outPath);
  result.err = ReadFile(pProgram->errPath);
  return result;
}

char ProcessState(int pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may itself hold ") ", so the last one counts: in "7 (a) b) S 1" it is
  // at index 7, and the state S at 9.
  const size_t end = stat.rfind(") ");
  return end == std::string::npos ? '?' : stat[end + 2];
}

namespace {

bool IsFirstOverlayRow(const std::string& line) {
  return line.find(" FPS ") != std::string::npos && line.find("K TRIS/FRAME") != std::string::npos;
}

// The other rows, told from progress messages by how they begin and end.
bool IsDetailOverlayRow(const std::string& line) {
  // A new kind of overlay row has to be matched here or by the ending below, or OverlayFrames
  // drops it.
  static const char* const prefixes[] = {"CPU ", "+/-: ", "X: ", "F: ", "P: ", "H: ", "I: ", "M: ", "C: ",
                                         "D: ",   "W: ",   "Z: ", "Y: ", "L: ", "S: ", "ESC: ", "TEMP "};
  const std::string verts = " VERTS/FRAME";
  if (line.size() > verts.size() && line.compare(line.size() - verts.size(), verts.size(), verts) == 0) {
    return true;
  }
  for (const char* pPrefix : prefixes) {
    // With position 0 rfind tries only the start of the line, so this is a prefix test.
    if (line.rfind(pPrefix, 0) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::vector<std::string>> OverlayFrames(const std::string& out) {
  std::vector<std::vector<std::string>> frames;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (IsFirstOverlayRow(line)) {
      // Comes before the push below, which then stores this row as the first of its own frame.
      // Rows ahead of the first such row belong to no frame and are dropped.
      frames.emplace_back();
    }
    if (!frames.empty() && (IsFirstOverlayRow(line) || IsDetailOverlayRow(line))) {
      frames.back().push_back(line);
    }
  }
  return frames;
}

int CountFrames(const std::string& out) {
  return static_cast<int>(OverlayFrames(out).size());
}

bool ReadPpm(const std::string& path, Image* pImage) {
  FILE* pFile = fopen(path.c_str(), "rb");
  if (pFile == nullptr) {
    return false;
  }
  int maximum = 0;
  // The newline is taken by fgetc, not by white space in the format, which would also swallow
  // first pixel bytes that look like blanks.
  const bool header = fscanf(pFile, "P6\n%d %d\n%d", &pImage->width, &pImage->height, &maximum) == 3 &&
                      fgetc(pFile) == '\n' && maximum == 255;
  bool complete = false;
  if (header) {
    // The cast makes the product a size_t from the start; 568 x 320 gives 545280 bytes.
    pImage->pixels.resize(static_cast<size_t>(pImage->width) * pImage->height * 3);
    // The size has to match exactly: a short file fails the fread, a longer one the test for EOF.
    // On failure pImage may already be partly filled.
    complete = fread(pImage->pixels.data(), 1, pImage->pixels.size(), pFile) == pImage->pixels.size() &&
               fgetc(pFile) == EOF;
  }
  fclose(pFile);
  return complete;
}
