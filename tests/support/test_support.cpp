/*
 * Test helpers shared by the suites: scratch directories and whole-file reads and writes, hex text
 * to bytes, running a program with piped standard streams under a deadline, capturing this
 * process's own standard output and error, masking version banners and finding the corpus. Run
 * feeds stdin without blocking while it drains stdout and stderr, then reports exit status, wall
 * time and peak memory; RunVarnel, RunCorbit and ExpectBoundedFailure all go through it. A gtest
 * listener, registered at static initialisation, writes each skip's reason to a log file.
 */
#include "tests/support/test_support.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace testing_support
{

// mkdtemp fills in the XXXXXX in place, so the buffer must be writable and NUL-terminated; on
// failure this throws, so a test never runs without its directory.
TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/bdmvtest.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

// The rm result is ignored, as a destructor has no way to report it.
TempDir::~TempDir()
{
    std::string cmd = "rm -rf '" + m_path + "'";
    if (system(cmd.c_str()) != 0) {
    }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteFile(path, ToString(bytes));
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Names beginning with a dot, other than "." and "..", joined by single spaces in readdir order; a
// directory that cannot be opened gives "".
std::string HiddenEntries(const std::string& dir)
{
    std::string names;
    DIR* d = opendir(dir.c_str());
    for (struct dirent* e; d && (e = readdir(d)) != nullptr;) {
        std::string name = e->d_name;
        if (name[0] == '.' && name != "." && name != "..")
            names += (names.empty() ? "" : " ") + name;
    }
    if (d)
        closedir(d);
    return names;
}

// Recursive, keyed by full path: a symlink maps to "-> " plus its target and is not followed, a
// regular file to its bytes, anything else to "(" plus its numeric file type.
std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        entries[e.path()] = e.is_symlink()        ? "-> " + fs::read_symlink(e.path()).string()
                            : e.is_regular_file() ? ReadFile(e.path())
                                                  : "(" + std::to_string(int(e.status().type()));
    return entries;
}

std::string ToString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Every character that is not a hex digit is skipped, so spacing is free: "e1 00" gives {0xE1,
// 0x00}, and "abc" gives {0xAB}, dropping the unpaired last nibble.
std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> out;
    int nibble = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (nibble < 0)
            nibble = v;
        else {
            out.push_back(uint8_t(nibble << 4 | v));
            nibble = -1;
        }
    }
    return out;
}

// One read of up to 64 KiB; end of file or an error appends nothing, which Run takes as the stream
// being closed.
static void Drain(int fd, std::string& into)
{
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        into.append(buf, size_t(n));
}

// The child closes all six original pipe ends after dup2, so that once it exits no write end of
// out or err stays open and the parent's reads reach end of file.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& stdinData, const std::string& cwd, int timeoutSeconds)
{
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // With SIGPIPE ignored, writing to a child that has already exited fails with an error, which
    // closes inFd, instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);

    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    size_t written   = 0;
    int inFd         = in[1];
    // Empty input is closed at once so the child sees end of file; otherwise the write end is
    // non-blocking, so a child that stops reading cannot stall the draining of its output.
    if (stdinData.empty()) {
        close(inFd);
        inFd = -1;
    } else
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    bool outOpen = true, errOpen = true;
    // The deadline is in whole seconds and checked after every poll of at most 1000 ms, so a hung
    // child is killed about a second after it at most.
    time_t deadline = time(nullptr) + timeoutSeconds;
    while (outOpen || errOpen) {
        struct pollfd fds[3];
        int n = 0;
        if (outOpen)
            fds[n++] = {out[0], POLLIN, 0};
        if (errOpen)
            fds[n++] = {err[0], POLLIN, 0};
        if (inFd >= 0)
            fds[n++] = {inFd, POLLOUT, 0};
        if (poll(fds, nfds_t(n), 1000) < 0 && errno != EINTR)
            break;
        if (time(nullptr) > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, stdinData.data() + written, stdinData.size() - written);
                if (w > 0)
                    written += size_t(w);
                if (w < 0 || written == stdinData.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            std::string& into = fds[i].fd == out[0] ? result.out : result.err;
            size_t before     = into.size();
            Drain(fds[i].fd, into);
            // A descriptor reported ready that yields no bytes is at end of file and is dropped;
            // the loop ends once both outputs are dropped.
            if (into.size() == before) {
                if (fds[i].fd == out[0])
                    outOpen = false;
                else
                    errOpen = false;
            }
        }
    }
    if (inFd >= 0)
        close(inFd);
    close(out[0]);
    close(err[0]);
    int status          = 0;
    struct rusage usage = {};
    // wait4 reaps the child and returns its resource usage; ru_maxrss is its peak resident size.
    wait4(pid, &status, 0, &usage);
    result.peakKiB = usage.ru_maxrss;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The status follows the shell convention: the exit code, or 128 plus the signal, so a child
    // killed at the deadline reports 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult RunVarnel(const std::vector<std::string>& args, const std::string& stdinData,
                    const std::string& cwd)
{
    return Run(VARNEL_EXE, args, stdinData, cwd);
}

// The element budget keeps a crafted file's peak near 150 MiB; AddressSanitizer's redzones
// and quarantine of freed memory multiply that.
#ifdef __SANITIZE_ADDRESS__
static const long kPeakLimitKiB = 1024L * 1024;
#else
static const long kPeakLimitKiB = 256L * 1024;
#endif

long PeakLimitKiB() { return kPeakLimitKiB; }

// Expects a non-zero exit in under 20 seconds below the peak limit, and a directory holding only
// the input and, at most, an empty out.json; the result is returned for further checks.
RunResult ExpectBoundedFailure(const std::vector<uint8_t>& bytes, const std::string& name)
{
    TempDir dir;
    WriteFile(dir.File(name), bytes);
    RunResult r = RunVarnel({dir.File(name), dir.File("out.json")});
    EXPECT_NE(r.status, 0) << name << ": " << r.err;
    EXPECT_LT(r.seconds, 20.0) << name;
    EXPECT_LT(r.peakKiB, kPeakLimitKiB) << name;
    // No sample or other files beyond the input and an empty JSON output.
    DIR* d = opendir(dir.Path().c_str());
    for (struct dirent* e; d && (e = readdir(d)) != nullptr;) {
        std::string entry = e->d_name;
        if (entry == "." || entry == ".." || entry == name)
            continue;
        EXPECT_TRUE(entry == "out.json" && ReadFile(dir.File(entry)).empty())
            << name << " left " << entry;
    }
    if (d)
        closedir(d);
    return r;
}

RunResult RunCorbit(const std::vector<std::string>& args, const std::string& cwd)
{
    return Run(CORBIT_EXE, args, "", cwd);
}

// Flushing first sends output already buffered to the real streams; fds 1 and 2 then point at the
// temporary files, with duplicates of the originals kept for Stop.
CaptureOutput::CaptureOutput()
{
    fflush(stdout);
    fflush(stderr);
    char outTmpl[] = "/tmp/capout.XXXXXX";
    char errTmpl[] = "/tmp/caperr.XXXXXX";
    int outFd      = mkstemp(outTmpl);
    int errFd      = mkstemp(errTmpl);
    m_outPath      = outTmpl;
    m_errPath      = errTmpl;
    m_savedOut     = dup(1);
    m_savedErr     = dup(2);
    dup2(outFd, 1);
    dup2(errFd, 2);
    close(outFd);
    close(errFd);
}

// m_stopped makes an explicit Stop followed by the destructor harmless; stdio is flushed before
// the originals come back, so nothing buffered ends up on the terminal.
void CaptureOutput::Stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    fflush(stdout);
    fflush(stderr);
    dup2(m_savedOut, 1);
    dup2(m_savedErr, 2);
    close(m_savedOut);
    close(m_savedErr);
    m_out = ReadFile(m_outPath);
    m_err = ReadFile(m_errPath);
    unlink(m_outPath.c_str());
    unlink(m_errPath.c_str());
}

CaptureOutput::~CaptureOutput() { Stop(); }

// "Mmm dd yyyy", the day padded with a blank, as the compiler's build date is.
static bool IsBuildDate(const char* date)
{
    // Reads eleven characters; ReplaceBanners checks the length before calling this.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return isupper(date[0]) && islower(date[1]) && islower(date[2]) && date[3] == ' ' &&
           (date[4] == ' ' || digit(date[4])) && digit(date[5]) && date[6] == ' ' &&
           digit(date[7]) && digit(date[8]) && digit(date[9]) && digit(date[10]);
}

// Each head followed by an eleven-character build date and ")\n\n" becomes "<banner>", so "head" +
// "Mmm dd yyyy" + ")\n\nrest" turns into "<banner>rest"; a head without that shape stays, and the
// search goes on one character past it.
std::string ReplaceBanners(std::string text, const std::string& head)
{
    const std::string tail = ")\n\n";
    for (size_t at = 0; (at = text.find(head, at)) != std::string::npos; ++at) {
        size_t end = at + head.size() + 11;
        if (end + tail.size() <= text.size() && IsBuildDate(text.c_str() + at + head.size()) &&
            text.compare(end, tail.size(), tail) == 0)
            text.replace(at, end + tail.size() - at, "<banner>");
    }
    return text;
}

// True only when the whole text is exactly one banner of this program and version.
bool IsBanner(const std::string& program, const std::string& text)
{
    return ReplaceBanners(text, program + " - version 2.20 (build: ") == "<banner>";
}

// $BDMV_CORPUS (./run-tests.sh makes it absolute from the folder it was started in), or the
// shared corpus beside the checkout. A relative one is read from the test's own folder, which
// the skip message then names.
static std::string CorpusPath()
{
    // A non-empty BDMV_CORPUS wins over CORPUS_DIR; a relative path is joined to the current
    // directory.
    const char* env = getenv("BDMV_CORPUS");
    std::string dir = env && *env ? env : CORPUS_DIR;
    return dir[0] == '/' ? dir : std::filesystem::current_path().string() + "/" + dir;
}

// An empty string when the path is not an existing directory, which callers can test for.
std::string CorpusDir()
{
    const std::string dir = CorpusPath();
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : std::string();
}

std::string NoCorpus()
{
    return "no corpus at " + CorpusPath() +
           " (the shared corpus belongs beside the checkout as ../shared/corpus; set "
           "BDMV_CORPUS=dir to use one elsewhere)";
}

namespace
{

// With BDMV_SKIP_LOG set (./run-tests.sh sets it), every skipped test adds a line with its name
// and its reason to that file, so that the script can say what did not run and why: ctest
// shows a skip, not its reason. One write per line, appended, as tests run side by side.
class SkipLog : public ::testing::EmptyTestEventListener
{
    // The skip messages are joined, newlines and tabs become blanks and trailing blanks are cut,
    // so each entry is one line of name, a tab, then the reason.
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const char* path = getenv("BDMV_SKIP_LOG");
        if (!path || !*path || !info.result()->Skipped())
            return;
        std::string why;
        for (int i = 0; i < info.result()->total_part_count(); ++i)
            if (info.result()->GetTestPartResult(i).skipped())
                why += info.result()->GetTestPartResult(i).message();
        std::replace(why.begin(), why.end(), '\n', ' ');
        std::replace(why.begin(), why.end(), '\t', ' ');
        why.erase(why.find_last_not_of(' ') + 1);
        std::ofstream(path, std::ios::app)
            << info.test_suite_name() << "." << info.name() << "\t" << why << "\n";
    }
};

// Runs during static initialisation, before any test; gtest's listener list takes ownership of the
// SkipLog.
[[maybe_unused]] const bool kSkipLogListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipLog);
    return true;
}();

} // namespace

} // namespace testing_support
