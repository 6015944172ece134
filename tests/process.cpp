/*
 * Starts child programs, feeds them input and collects what they write and how they end into an
 * Outcome. Children are started through spawn, which puts the given descriptors in place and
 * lowers the file size limit for the moment of the start. From there the paths part: run_on moves
 * bytes through pipes in one poll loop, run_from_file uses unlinked files and just waits, and
 * Dialogue keeps its pipes open so that a test can alternate between reading and writing. Outcomes
 * get their ending from wait_for, which also reaps the child. The settings in Programs are shared
 * by the whole process, so configure has to run before the commands are built.
 */
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX declares it in no header: a program that uses it declares it itself (glibc's <unistd.h>
// does too, but only under _GNU_SOURCE).
extern char** environ; // NOLINT(readability-redundant-declaration)

namespace testing_support
{

namespace
{

using Clock = std::chrono::steady_clock;

// The cast drops fractions, so 0.7 ms left gives 0. A deadline already passed gives 0 as well and
// not a negative number, which poll would take as "wait without end".
int remaining_ms(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Close-on-exec keeps these ends out of the child, apart from the copies that spawn makes as 0, 1
// and 2. A child that inherited the write end of its own input would never see that input end.
void make_pipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

// Asks once a millisecond whether the child has ended, and reaps it. wait4 is used since it gives
// the resource usage of this one child, not a sum over several.
void wait_for(pid_t pid, Outcome& outcome, Clock::time_point deadline)
{
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        // Checked only after wait4 has found the child still running: a child that has already
        // ended is not called timed out, even when the deadline was over on entry.
        if (Clock::now() >= deadline) {
            outcome.timed_out = true;
            kill(pid, SIGKILL);
            // This wait blocks, which is fine after SIGKILL, as no process can catch or ignore it.
            // It also collects the status and usage read below.
            wait4(pid, &status, 0, &usage);
            break;
        }
        usleep(1000);
    }
    // The file size limit that spawn set was passed.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        outcome.too_much_output = true;
    const auto time_of = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    outcome.cpu_time = time_of(usage.ru_utime) + time_of(usage.ru_stime);
    if (WIFEXITED(status)) {
        // The child may exit by itself between the last check and the kill. The status then says
        // "exited" although timed_out is set, and the time-out wins.
        outcome.exited = !outcome.timed_out;
        outcome.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
}

} // namespace

Drained drain(int fd, std::string& into)
{
    char chunk[65536];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
        into.append(chunk, static_cast<std::size_t>(got));
        return Drained::some;
    }
    // errno means something only after a failed read, so got < 0 is tested first; a read of 0
    // bytes is the end whatever errno still holds.
    return got < 0 && (errno == EINTR || errno == EAGAIN) ? Drained::none_yet : Drained::ended;
}

::testing::AssertionResult ended_well(const Outcome& outcome)
{
    // The order matters: a program killed for its output or its time also has exited false and a
    // signal set, so the generic signal message has to come after these two.
    if (outcome.too_much_output)
        return ::testing::AssertionFailure()
               << "killed after writing more than it was allowed: it spins";
    if (outcome.timed_out)
        return ::testing::AssertionFailure() << "did not end in time";
    if (!outcome.exited)
        return ::testing::AssertionFailure()
               << "ended by signal " << outcome.signal << " (" << strsignal(outcome.signal) << ")";
    if (outcome.exit_status != 0)
        return ::testing::AssertionFailure() << "exit status " << outcome.exit_status;
    if (!outcome.err.empty())
        return ::testing::AssertionFailure()
               << "wrote on standard error: " << printable(outcome.err);
    return ::testing::AssertionSuccess();
}

std::vector<std::string> Programs::command(std::string_view name) const
{
    // With launcher {"wine"}, directory "/b" and suffix ".exe", the name "cat" gives {"wine",
    // "/b/cat.exe"}.
    std::vector<std::string> command = launcher;
    command.push_back(directory + "/" + std::string(name) + suffix);
    return command;
}

Programs& Programs::current()
{
    // This build's programs unless told otherwise, so that a test started by hand needs no flags.
    static Programs programs = [] {
        Programs here;
        here.directory = BUILD_PROGRAMS_DIR;
        return here;
    }();
    return programs;
}

void Programs::configure(int argc, char** argv)
{
    Programs& programs = current();
    // Arguments that match no flag are passed over without complaint. Launcher words add up in
    // order, while for the directory and the suffix the last flag wins.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view flag) { return std::string(arg.substr(flag.size())); };
        if (arg.starts_with("--programs="))
            programs.directory = value("--programs=");
        else if (arg.starts_with("--launcher="))
            programs.launcher.push_back(value("--launcher="));
        else if (arg.starts_with("--suffix="))
            programs.suffix = value("--suffix=");
    }
}

std::vector<char*> argv_of(const std::vector<std::string>& command)
{
    // The pointers lead into the strings of `command`, which must outlive the result and stay
    // unchanged while it is used.
    std::vector<char*> args;
    args.reserve(command.size() + 1);
    for (const auto& word : command)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    return args;
}

std::string printable(std::string_view bytes, std::size_t most)
{
    std::string text;
    // `most` counts bytes taken in, not characters put out: one byte can become four, as 0xe9
    // becomes \xe9 (14 is 'e', 9 is '9'). A backslash is escaped too, so that a literal one can't
    // be mistaken for the start of an escape.
    for (const char c : bytes.substr(0, most)) {
        // Unsigned, since a negative char would give a negative index into the digits below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            text += "\\n";
        else if (c == '\r')
            text += "\\r";
        else if (byte >= 0x20 && byte < 0x7f && c != '\\')
            text += c;
        else
            text +=
                "\\x" + std::string{"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
    }
    if (bytes.size() > most)
        text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

namespace
{

// The bytes around `at`, readable in a failure message.
std::string excerpt(std::string_view bytes, std::size_t at)
{
    // Up to 40 bytes before `at` and the rest of the 80 from there on: 100 gives bytes 60 to 139.
    // The test keeps the unsigned subtraction from wrapping near the start.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "from byte " + std::to_string(from) + ": \"" + printable(bytes.substr(from, 80)) + "\"";
}

} // namespace

::testing::AssertionResult same_bytes(std::string_view written, std::string_view expected)
{
    if (written == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    // If one text is the beginning of the other, this stops at the shorter one's length: "abc"
    // against "abcd" part at byte 3.
    while (at < written.size() && at < expected.size() && written[at] == expected[at])
        ++at;
    constexpr std::size_t short_text = 300;
    // Both texts are shown in the same way, and the bound equals printable's default cut, so a
    // text shown whole is never shortened.
    const bool whole = written.size() <= short_text && expected.size() <= short_text;
    return ::testing::AssertionFailure()
           << "they part at byte " << at << " (" << written.size() << " bytes written, "
           << expected.size() << " expected)\n  written:  "
           << (whole ? "\"" + printable(written) + "\"" : excerpt(written, at)) << "\n  expected: "
           << (whole ? "\"" + printable(expected) + "\"" : excerpt(expected, at));
}

namespace
{

// A file of our own, gone from the directory as soon as it is made.
class Scratch
{
  public:
    Scratch()
    {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                           "/program-test-XXXXXX";
        // mkostemp writes the chosen name over the X's in place, so `name` holds the real path for
        // the unlink below. The file's data lasts until the last descriptor on it is closed.
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0)
            throw std::runtime_error("mkostemp: " + std::string(std::strerror(errno)));
        unlink(name.c_str());
    }
    ~Scratch() { close(fd_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    int fd() const { return fd_; }

    // pwrite leaves the file offset at 0. The child's standard input shares that offset, so after
    // a plain write it would start reading at the end and find nothing.
    void write_all(std::string_view bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t put =
                pwrite(fd_, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
            if (put <= 0)
                throw std::runtime_error("pwrite: " + std::string(std::strerror(errno)));
            at += static_cast<std::size_t>(put);
        }
    }
    std::string read_all() const
    {
        std::string bytes;
        char chunk[65536];
        // The size read so far is also the next position. Reading by position is needed because
        // the child's own writes have moved the shared offset to the end.
        for (ssize_t got;
             (got = pread(fd_, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;)
            bytes.append(chunk, static_cast<std::size_t>(got));
        return bytes;
    }

  private:
    int fd_ = -1;
};

// While it lives, this process may write no file past `bytes` (its soft limit, below the hard one).
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(std::size_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit lowered = before_;
        // A soft limit above the hard one would be refused. The hard limit is left alone, since an
        // unprivileged process could not raise it again afterwards.
        lowered.rlim_cur = std::min<rlim_t>(before_.rlim_max, bytes);
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
};

} // namespace

pid_t spawn(const std::vector<std::string>& command, int in, int out, int err)
{
    std::vector<char*> args = argv_of(command);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 don't carry close-on-exec, so they survive the exec while the
    // originals close.
    if (in < 0)
        posix_spawn_file_actions_addclose(&actions, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    // The child starts with the default SIGPIPE, whatever the test runner set, and the default
    // SIGXFSZ, which ends it at the file size limit.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The set of signals above takes effect only with this flag. It matters because an ignored
    // signal stays ignored across exec, and run_on and Dialogue ignore SIGPIPE in this process.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // posix_spawn sets no limits of the child's own: the child inherits this process's, lowered
    // for the spawn alone. This process writes nothing meanwhile.
    pid_t pid = -1;
    int failed = 0;
    {
        const FileSizeLimit limit(most_written);
        // posix_spawn does not search PATH, so the first word must be a path to the program. It
        // returns its error number instead of setting errno, hence strerror(failed) below.
        failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failed));
    return pid;
}

Outcome wait_for_end(pid_t pid, std::chrono::milliseconds limit)
{
    Outcome outcome;
    wait_for(pid, outcome, Clock::now() + limit);
    return outcome;
}

namespace
{

// run, or with no input at all: descriptor 0 closed in the program.
Outcome run_on(const std::vector<std::string>& command, std::optional<std::string_view> given,
               std::chrono::milliseconds limit, std::size_t most_output)
{
    signal(SIGPIPE, SIG_IGN); // a program that stops reading must not end the test
    // Without input both ends stay -1, and spawn takes the negative in[0] as the order to close
    // descriptor 0.
    int in[2] = {-1, -1}, out[2], err[2];
    if (given)
        make_pipe(in);
    make_pipe(out);
    make_pipe(err);
    const pid_t pid = spawn(command, in[0], out[1], err[1]);
    // As long as this process held a write end, the read ends would never report the end of the
    // output.
    close(out[1]);
    close(err[1]);
    int to_child = -1;
    if (given) {
        close(in[0]);
        // A blocking write could wait for a program that is itself waiting for its full output
        // pipe to be read, and neither would move again.
        fcntl(in[1], F_SETFL, O_NONBLOCK);
        to_child = in[1];
    }
    const std::string_view input = given.value_or("");

    Outcome outcome;
    const auto deadline = Clock::now() + limit;
    std::size_t written = 0;
    // Empty input would leave nothing to write, so the pipe is closed at once to let the program
    // see its end.
    if (to_child >= 0 && input.empty()) {
        close(to_child);
        to_child = -1;
    }
    bool out_open = true, err_open = true;
    const auto within_bound = [&] {
        return outcome.out.size() + outcome.err.size() <= most_output;
    };
    // The bound is checked between rounds, and a round reads at most 65536 bytes from each pipe,
    // so the total can pass it by up to twice that.
    while ((out_open || err_open) && Clock::now() < deadline && within_bound()) {
        // poll skips entries with a negative descriptor, which is how closed streams and a
        // finished input drop out.
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {to_child, POLLOUT, 0}};
        if (!out_open)
            fds[0].fd = -1;
        if (!err_open)
            fds[1].fd = -1;
        if (poll(fds, 3, remaining_ms(deadline)) < 0 && errno != EINTR)
            break;
        // Any event counts, not just POLLIN: a pipe whose writers are gone may report only a
        // hang-up, and the read then finds the end.
        if (fds[0].revents != 0)
            out_open = drain(out[0], outcome.out) != Drained::ended;
        if (fds[1].revents != 0)
            err_open = drain(err[0], outcome.err) != Drained::ended;
        if (to_child >= 0 && fds[2].revents != 0) {
            const ssize_t put = write(to_child, input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            // A full pipe or an interruption is tried again from `written`. Other errors, such as
            // EPIPE from a program that has stopped reading, end the input without failing the
            // run.
            if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    if (!within_bound()) {
        outcome.too_much_output = true;
        kill(pid, SIGKILL);
    }
    if (to_child >= 0)
        close(to_child);
    close(out[0]);
    close(err[0]);
    // The same deadline goes on, so the limit covers the whole run, including a program that
    // closes both outputs and keeps running.
    wait_for(pid, outcome, deadline);
    return outcome;
}

} // namespace

Outcome run_from_file(const std::vector<std::string>& command, std::string_view input,
                      std::chrono::milliseconds limit)
{
    Scratch in, out, err;
    in.write_all(input);
    // No reading is needed while the program runs: a file, unlike a pipe, doesn't make its writer
    // wait for a reader.
    const pid_t pid = spawn(command, in.fd(), out.fd(), err.fd());
    Outcome outcome = wait_for_end(pid, limit);
    outcome.out = out.read_all();
    outcome.err = err.read_all();
    return outcome;
}

Outcome run(const std::vector<std::string>& command, std::string_view input,
            std::chrono::milliseconds limit, std::size_t most_output)
{
    // Even an empty `input` is a value here, so the program gets an open pipe at its end, not a
    // closed descriptor.
    return run_on(command, input, limit, most_output);
}

Outcome run_with_input_closed(const std::vector<std::string>& command,
                              std::chrono::milliseconds limit)
{
    return run_on(command, std::nullopt, limit, most_written);
}

const std::string& command_processor_pause()
{
    // The launcher is read at the first call only; a later configure does not change the text.
    static const std::string text = [] {
        std::vector<std::string> command = Programs::current().launcher;
        command.insert(command.end(), {"cmd", "/c", "PAUSE"});
        const Outcome outcome = run(command, "");
        return outcome.exited && outcome.exit_status == 0 ? outcome.out : std::string();
    }();
    return text;
}

Dialogue::Dialogue(const std::vector<std::string>& command, bool non_blocking)
{
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);
    // O_NONBLOCK belongs to the open pipe end, so the child's copies share it, while this
    // process's opposite ends go on blocking.
    if (non_blocking) {
        fcntl(in[0], F_SETFL, O_NONBLOCK);
        fcntl(out[1], F_SETFL, O_NONBLOCK);
    }
    pid_ = spawn(command, in[0], out[1], err[1]);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    errors_ = err[0];
}

Dialogue::~Dialogue()
{
    // finish sets pid_ to -1 once the child is reaped; its number may by then belong to another
    // process, which must not be killed.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {to_child_, from_child_, errors_})
        if (fd >= 0)
            close(fd);
}

bool Dialogue::read_some(std::chrono::milliseconds limit)
{
    pollfd ready{from_child_, POLLIN, 0};
    if (too_much_ || poll(&ready, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    bool more = false;
    if (piece_ == 0) {
        more = drain(from_child_, seen_) != Drained::ended;
    } else {
        std::string piece(piece_, '\0');
        const ssize_t got = read(from_child_, piece.data(), piece.size());
        if (got > 0)
            seen_.append(piece, 0, static_cast<std::size_t>(got));
        // An interrupted read counts as "more", so the caller tries again; the end of the output
        // gives false.
        more = got > 0 || (got < 0 && errno == EINTR);
    }
    if (seen_.size() > most_written) {
        too_much_ = true;
        // Only killed here: pid_ is kept so that finish or the destructor still reaps it.
        kill(pid_, SIGKILL);
        return false;
    }
    return more;
}

bool Dialogue::wait_until_output_pipe_full(std::chrono::milliseconds limit) const
{
    // A pipe is full when it has no room left for a write: then it does not poll as writable. The
    // bytes it holds are no sign of that, since a pipe keeps its data in pages that the writes'
    // sizes leave partly empty (Node's writes fill one to 61,482 bytes of 65,536). The pipe's
    // write side is opened anew, through the read side's name, just to ask.
    const std::string path = "/proc/self/fd/" + std::to_string(from_child_);
    const int writable_side = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writable_side < 0)
        return false;
    const auto deadline = Clock::now() + limit;
    bool full = false;
    for (;;) {
        pollfd room{writable_side, POLLOUT, 0};
        full = poll(&room, 1, 0) == 0;
        if (full || Clock::now() >= deadline)
            break;
        usleep(1000);
    }
    // While this extra write end is open, the output pipe can't come to its end for read_some.
    close(writable_side);
    return full;
}

bool Dialogue::expect(std::string_view text, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Looks through what is already there before reading, so text split over two reads is
        // still found. Starting at matched_ keeps one occurrence from matching twice: in "> > ",
        // expecting ">" twice moves matched_ to 1, then to 3.
        const std::size_t found = seen_.find(text, matched_);
        if (found != std::string::npos) {
            matched_ = found + text.size();
            return true;
        }
        const int left = remaining_ms(deadline);
        if (left == 0 || !read_some(std::chrono::milliseconds(left)))
            return false;
    }
}

void Dialogue::send(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t put = write(to_child_, text.data(), text.size());
        if (put < 0 && errno == EINTR)
            continue;
        // Gives up silently when the program no longer reads; the test learns of it from a later
        // expect or finish.
        if (put <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

void Dialogue::close_input()
{
    close(to_child_);
    // Keeps the destructor from closing the same number again, which may have been given to
    // another file since.
    to_child_ = -1;
}

Outcome Dialogue::finish(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    // Reading goes on while waiting, as a program stuck on a full output pipe would never end. The
    // input is not closed here: a program that reads to its end needs close_input first.
    while (remaining_ms(deadline) > 0 &&
           read_some(std::chrono::milliseconds(remaining_ms(deadline)))) {
    }
    Outcome outcome;
    outcome.out = seen_.substr(matched_);
    wait_for(pid_, outcome, deadline);
    outcome.too_much_output = outcome.too_much_output || too_much_;
    pid_ = -1;
    // The program has ended: what it wrote on standard error is all there, or its end is.
    fcntl(errors_, F_SETFL, O_NONBLOCK);
    while (drain(errors_, outcome.err) == Drained::some) {
    }
    return outcome;
}

} // namespace testing_support
