// The hspell pipe client: spawns `hspell -a -l` with a socket for its standard input and output
// (writes to a dead hspell then fail instead of raising SIGPIPE), streams one word a line to it,
// and reads each answer up to the blank line that ends it, every wait bounded by a deadline.
#include "hebrew/hspell.h"

#include "hebrew/letters.h"

#include <array>
#include <cstdlib>

#ifndef _WIN32
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Words travel to hspell as one batch and the answers come back in the same order, matched to
// their words by position alone. HspellEncode turns a word into a request line or refuses it,
// ReadSome gathers raw bytes in HspellProcess::pending, and ParseHspellAnswer builds an answer
// from the decoded lines. StartHspell has to succeed before AnalyseWords can send anything. A
// failure while hspell runs goes through Fail, which stops the process, so a caller must start it
// again before asking more. The encoding and parsing code is built on all platforms; the process
// handling has a Windows variant that reports failure.
extern char** environ;
#endif

namespace thes::hebrew {
namespace {

// The marks are compared as UTF-8, after HspellDecode has run. A mark missing from the table
// leaves the analysis at PartOfSpeech::Unknown.
struct PartOfSpeechMark {
    std::string_view mark;
    PartOfSpeech partOfSpeech;
};
constexpr PartOfSpeechMark kMarks[] = {
    {"ע", PartOfSpeech::Noun},
    {"פ", PartOfSpeech::Verb},
    {"ת", PartOfSpeech::Adjective},
    {"x", PartOfSpeech::Other},
};

constexpr std::string_view kProperNounFeature = "פרטי";
// hspell's lemma for a word it lists without one of its own (particles, proper nouns).
constexpr std::string_view kNoLemma = "שונות";

// ISO 8859-8 beyond ASCII: the code point of bytes 0xA0..0xFF, 0 where the code page has none.
constexpr std::array<char32_t, 96> kHighHalf = [] {
    // The table starts as zeros, so bytes not assigned below (0xC0 to 0xDE, 0xFB, 0xFC and 0xFF)
    // stay 0, which HspellDecode turns into U+FFFD.
    std::array<char32_t, 96> table{};
    // This range mostly equals Latin-1, where a byte is its own code point; the assignments after
    // it correct the exceptions, so they must follow the loop.
    for (char32_t byte = 0xA0; byte <= 0xBF; ++byte) table[byte - 0xA0] = byte;
    table[0xA1 - 0xA0] = 0;
    table[0xAA - 0xA0] = 0xD7; // multiplication sign
    table[0xBA - 0xA0] = 0xF7; // division sign
    table[0xDF - 0xA0] = 0x2017;
    // The 27 letters run in Unicode order: 0xE0 gives U+05D0 and 0xFA gives U+05EA. HspellEncode
    // applies the inverse.
    for (char32_t byte = 0xE0; byte <= 0xFA; ++byte) table[byte - 0xA0] = 0x05D0 + byte - 0xE0;
    table[0xFD - 0xA0] = 0x200E;
    table[0xFE - 0xA0] = 0x200F;
    return table;
}();

// Empty fields are kept, so n separators give n + 1 fields ("a,,b" gives "a", "" and "b"). The
// result therefore has at least one field, which ParseAnalysis needs when it takes the front.
std::vector<std::string> SplitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    size_t from = 0;
    while (true) {
        const size_t to = text.find(separator, from);
        // When no separator is left, to is npos and the length is huge; substr cuts it at the end
        // of the text.
        fields.emplace_back(text.substr(from, to - from));
        if (to == std::string_view::npos) return fields;
        from = to + 1;
    }
}

// "\tבית(ע,ז,יחיד)" under the heading of a split into prefix and base.
void ParseAnalysis(std::string_view line, const std::string& prefix, const std::string& base,
                   std::vector<HspellAnalysis>& analyses) {
    const size_t open = line.find('(');
    // The search comes first because a found parenthesis proves the line is not empty, which
    // back() requires.
    if (open == std::string_view::npos || line.back() != ')') return;
    HspellAnalysis analysis;
    analysis.prefix = prefix;
    analysis.base = base;
    analysis.lemma = line.substr(0, open);
    // The length leaves out both parentheses: "ab(x,y)" has size 7 and open 2, so 3 characters are
    // taken from position 3, giving "x,y".
    std::vector<std::string> marks =
        SplitFields(line.substr(open + 1, line.size() - open - 2), ',');
    analysis.mark = marks.front();
    analysis.features.assign(marks.begin() + 1, marks.end());
    for (const PartOfSpeechMark& known : kMarks) {
        if (known.mark == analysis.mark) analysis.partOfSpeech = known.partOfSpeech;
    }
    // The feature may stand at any place in the list, so the whole list is searched before the
    // noun is reclassified.
    bool proper = false;
    for (const std::string& feature : analysis.features) proper |= feature == kProperNounFeature;
    if (proper && analysis.partOfSpeech == PartOfSpeech::Noun) {
        analysis.partOfSpeech = PartOfSpeech::ProperNoun;
    }
    // The placeholder gives way to the written base only for proper names and unclassified words;
    // in other analyses the same text is kept as the lemma.
    if (analysis.lemma == kNoLemma && (proper || analysis.partOfSpeech == PartOfSpeech::Other)) {
        analysis.lemma = base;
    }
    if (analysis.lemma.empty()) analysis.lemma = base;
    analyses.push_back(std::move(analysis));
}

#ifndef _WIN32

using Clock = std::chrono::steady_clock;

// poll takes a negative timeout as "wait for ever", so a deadline already past has to become 0,
// which makes poll check once and return.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Whatever hspell wrote to its standard error so far, on one line.
std::string ErrorOutput(const HspellProcess& process) {
    std::string text;
    char buffer[1024];
    // StartHspell made this descriptor non-blocking, so read fails at once when nothing is waiting
    // and the loop ends. The size is tested before a read, so the text can pass 4096 bytes by up
    // to one buffer less a byte.
    while (process.errors >= 0 && text.size() < 4096) {
        const ssize_t got = read(process.errors, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return HspellDecode(text);
}

// Fails the process with a reason (hspell's own message appended where it gave one).
bool Fail(HspellProcess& process, std::string reason) {
    // The message has to be read before StopHspell closes the error pipe.
    const std::string said = ErrorOutput(process);
    if (!said.empty()) reason += " (hspell said: " + said + ")";
    StopHspell(process);
    // Set after StopHspell, which fills in a general reason when there is none; this more exact
    // one replaces it.
    process.failure = std::move(reason);
    return false;
}

// The exit status of a process that closed its output, waited for briefly.
std::string ExitDescription(HspellProcess& process) {
    // At most 200 tries with a sleep of 1 ms, so about a fifth of a second. The wait is needed
    // because a process can close its output shortly before it can be reaped.
    for (int k = 0; k < 200 && process.pid > 0; ++k) {
        int status = 0;
        const pid_t done = waitpid(process.pid, &status, WNOHANG);
        if (done == process.pid) {
            // The child is now reaped and the system may reuse its number, so it is forgotten here
            // to keep StopHspell from waiting for or killing another process.
            process.pid = -1;
            if (WIFEXITED(status))
                return "hspell exited with status " + std::to_string(WEXITSTATUS(status));
            if (WIFSIGNALED(status))
                return "hspell was killed by signal " + std::to_string(WTERMSIG(status));
            return "hspell ended";
        }
        if (done < 0) break;
        usleep(1000);
    }
    return "hspell closed its output";
}

// Reads what is there (after waiting for it until the deadline) into pending. False with a
// failure when hspell closed its output, the read failed or the deadline passed.
bool ReadSome(HspellProcess& process, Clock::time_point deadline, bool& timedOut) {
    timedOut = false;
    pollfd wait{process.channel, POLLIN, 0};
    const int ready = poll(&wait, 1, MillisecondsLeft(deadline));
    if (ready == 0) {
        timedOut = true;
        return false;
    }
    // An interrupted wait counts as success without new bytes; the caller loops and polls again
    // under its own deadline.
    if (ready < 0) return errno == EINTR;
    char buffer[8192];
    const ssize_t got = read(process.channel, buffer, sizeof buffer);
    if (got > 0) {
        process.pending.append(buffer, size_t(got));
        return true;
    }
    // Nothing to read yet or an interruption is not an error. A read of 0 bytes means the other
    // end is closed and falls through to false.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;
}

#endif

} // namespace

std::string_view PartOfSpeechName(PartOfSpeech partOfSpeech) {
    switch (partOfSpeech) {
    case PartOfSpeech::Noun:
        return "noun";
    case PartOfSpeech::ProperNoun:
        return "proper noun";
    case PartOfSpeech::Verb:
        return "verb";
    case PartOfSpeech::Adjective:
        return "adjective";
    case PartOfSpeech::Other:
        return "other";
    case PartOfSpeech::Unknown:
        break;
    }
    return "unknown";
}

std::string HspellProgramFromEnvironment() {
    const char* named = std::getenv("THES_HSPELL");
    return named ? std::string(named) : std::string("hspell");
}

// On failure bytes may hold the part encoded so far, so it is of use only when the result is true.
// On success reason is left untouched.
bool HspellEncode(std::string_view utf8, std::string& bytes, std::string& reason) {
    bytes.clear();
    size_t letters = 0;
    for (size_t at = 0; at < utf8.size();) {
        const int32_t c = NextCharacter(utf8, at);
        if (IsPoint(c)) continue;
        if (c >= 0x05D0 && c <= 0x05EA) {
            // For example ב, U+05D1, becomes 0xE1.
            bytes += char(0xE0 + (c - 0x05D0));
            ++letters;
        } else if (c == '\'' || c == 0x05F3) {
            // The code page has no geresh of its own, so U+05F3 and the ASCII apostrophe are sent
            // as the same byte; gershayim and the double quote are merged likewise.
            bytes += '\'';
        } else if (c == '"' || c == 0x05F4) {
            bytes += '"';
        } else {
            // A negative c is a sequence NextCharacter does not decode; the other message covers
            // decoded characters such as digits, spaces and Latin letters. Refusing line breaks
            // here also keeps one word to one request line, on which the matching of answers
            // rests.
            reason = c < 0 ? "not a character hspell's code page holds"
                           : "a character hspell does not take as part of a Hebrew word";
            return false;
        }
    }
    // A word made up of points or quotation marks alone ends here.
    if (letters == 0) {
        reason = "no Hebrew letter";
        return false;
    }
    // Letters are counted, not bytes or quotation marks, and exactly kHspellMaxLetters letters
    // still pass.
    if (letters > kHspellMaxLetters) {
        reason = "longer than " + std::to_string(kHspellMaxLetters) + " letters";
        return false;
    }
    return true;
}

std::string HspellDecode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // char may be signed, and a negative value would spoil both the comparison and the table
        // index.
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80) {
            out += byte;
            continue;
        }
        const char32_t c = b >= 0xA0 ? kHighHalf[b - 0xA0] : 0;
        AppendUtf8(out, c ? c : 0xFFFD);
    }
    return out;
}

// The parser carries state from line to line: a heading sets prefix and base, and the tabbed lines
// after it take them until the next heading. With no lines at all the verdict stays NotHebrew.
HspellAnswer ParseHspellAnswer(const std::vector<std::string>& lines) {
    HspellAnswer answer;
    bool verdictSeen = false;
    std::string prefix;
    std::string base;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        const char first = line.front();
        if (first == '\t') {
            ParseAnalysis(std::string_view(line).substr(1), prefix, base, answer.analyses);
            continue;
        }
        // ispell's verdicts: * known, + and - known through a root or a compound, & and #
        // unknown (with near misses or without).
        if (first == '*' || first == '+' || first == '-' || first == '&' || first == '#') {
            const bool known = first == '*' || first == '+' || first == '-';
            // The first verdict is taken as it is; a later one can only turn the answer to
            // Misspelled. So "*" and "&" give Misspelled in either order, as one unknown part
            // spoils the whole word.
            if (!verdictSeen || !known) {
                answer.verdict = known ? HspellVerdict::Known : HspellVerdict::Misspelled;
            }
            verdictSeen = true;
            const size_t colon = line.find(": ");
            if (first == '&' && colon != std::string::npos) {
                // The near misses follow the first ": ". A list "a, b" splits into "a" and " b";
                // leading spaces are cut and blank entries dropped.
                for (std::string& near :
                     SplitFields(std::string_view(line).substr(colon + 2), ',')) {
                    const size_t start = near.find_first_not_of(' ');
                    if (start != std::string::npos)
                        answer.suggestions.push_back(near.substr(start));
                }
            }
            continue;
        }
        // The heading of one way to read the word: "...: בית" for the whole word, or
        // "...: וב+בית" for a prefix and a base.
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string_view split = std::string_view(line).substr(colon + 2);
        const size_t plus = split.find('+');
        prefix =
            plus == std::string_view::npos ? std::string() : std::string(split.substr(0, plus));
        base = std::string(plus == std::string_view::npos ? split : split.substr(plus + 1));
    }
    return answer;
}

// A batch of one. True means that hspell did not fail, not that the word was accepted: a refused
// word also returns true, with its verdict in answer. On failure answer is left unchanged.
bool AnalyseWord(HspellProcess& process, std::string_view word, HspellAnswer& answer) {
    std::vector<HspellAnswer> answers;
    if (!AnalyseWords(process, {std::string(word)}, answers)) return false;
    answer = std::move(answers.front());
    return true;
}

#ifdef _WIN32

HspellProcess::~HspellProcess() = default;

// The Windows variant fails in the same way as a failed start elsewhere, with false and a reason
// in process.failure, so callers need no platform check of their own.
bool StartHspell(HspellProcess& process, const HspellOptions&) {
    process.failure = "hspell is not available in Windows builds";
    return false;
}

bool HspellRunning(const HspellProcess&) {
    return false;
}

bool AnalyseWords(HspellProcess& process, const std::vector<std::string>&,
                  std::vector<HspellAnswer>& answers) {
    answers.clear();
    if (process.failure.empty()) process.failure = "hspell is not available in Windows builds";
    return false;
}

void StopHspell(HspellProcess&) {}

#else

HspellProcess::~HspellProcess() {
    StopHspell(*this);
}

// This tells whether a child is still held, not whether it is alive: one that ended by itself
// counts as running until a later call notices and clears pid.
bool HspellRunning(const HspellProcess& process) {
    return process.pid > 0;
}

bool StartHspell(HspellProcess& process, const HspellOptions& options) {
    // Stopping first releases the child and descriptors of an earlier start. It also leaves a
    // reason in failure, so the clearing has to come after it.
    StopHspell(process);
    process.failure.clear();
    process.pending.clear();
    process.answerTimeoutMs = options.answerTimeoutMs;
    if (options.program.empty()) {
        process.failure = "THES_HSPELL is empty, which turns hspell off";
        return false;
    }
    int channel[2];
    // Close-on-exec keeps our end out of the child. If the child inherited it, closing our copy
    // would not end its input and it would not exit on its own. The copies made by dup2 below do
    // not carry the flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        process.failure = "cannot make a channel to hspell: " + ErrorText(errno);
        return false;
    }
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
        process.failure = "cannot make a pipe for hspell's errors: " + ErrorText(errno);
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 0);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    // argv wants writable character pointers, so the arguments live in local strings that outlast
    // the spawn call.
    std::string program = options.program;
    std::string a = "-a";
    std::string l = "-l";
    char* const argv[] = {program.data(), a.data(), l.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies now. Keeping these open would hide its exit from us, since the
    // end of its output shows only once all copies are closed.
    close(channel[1]);
    close(errors[1]);
    if (spawned != 0) {
        close(channel[0]);
        close(errors[0]);
        // posix_spawnp returns the error number itself, so errno is not consulted here.
        process.failure = "cannot run '" + options.program + "': " + ErrorText(spawned);
        return false;
    }
    process.pid = pid;
    process.channel = channel[0];
    process.errors = errors[0];
    // Non-blocking mode lets AnalyseWords send as much as fits and turn to reading, and lets
    // ErrorOutput stop when there is no message.
    fcntl(process.channel, F_SETFL, fcntl(process.channel, F_GETFL) | O_NONBLOCK);
    fcntl(process.errors, F_SETFL, fcntl(process.errors, F_GETFL) | O_NONBLOCK);

    // hspell greets with one line, "@(#) International Ispell Version ...".
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(options.startTimeoutMs);
    // One deadline covers the whole greeting, however many reads it arrives in.
    while (process.pending.find('\n') == std::string::npos) {
        bool timedOut = false;
        if (!ReadSome(process, deadline, timedOut)) {
            if (timedOut) {
                return Fail(process, "'" + options.program + "' did not start within " +
                                         std::to_string(options.startTimeoutMs) + " ms");
            }
            return Fail(process,
                        "'" + options.program + "' did not start: " + ExitDescription(process));
        }
    }
    const size_t end = process.pending.find('\n');
    const std::string greeting = process.pending.substr(0, end);
    process.pending.erase(0, end + 1);
    if (greeting.rfind("@(#)", 0) != 0) {
        return Fail(process, "'" + options.program +
                                 "' does not speak the ispell pipe protocol; "
                                 "it began with: " +
                                 HspellDecode(greeting.substr(0, 80)));
    }
    return true;
}

bool AnalyseWords(HspellProcess& process, const std::vector<std::string>& words,
                  std::vector<HspellAnswer>& answers) {
    // One default answer per word, so indexes match words from the start and a refusal can be
    // written straight into its place.
    answers.assign(words.size(), {});
    if (!HspellRunning(process)) {
        answers.clear();
        if (process.failure.empty()) process.failure = "hspell is not running";
        return false;
    }
    // The lines to send, and which word each answer belongs to.
    std::string request;
    std::vector<size_t> asked;
    for (size_t k = 0; k < words.size(); ++k) {
        std::string bytes;
        if (!HspellEncode(words[k], bytes, answers[k].reason)) {
            answers[k].verdict = HspellVerdict::Refused;
            continue;
        }
        // A leading ^ makes ispell read the rest of the line as text, never as a command.
        request += '^';
        request += bytes;
        request += '\n';
        // For three words of which the second is refused, asked is {0, 2}, so the second answer
        // read goes to answers[2]. If all are refused, the loop below is skipped and the call
        // succeeds.
        asked.push_back(k);
    }
    size_t sent = 0;
    size_t answered = 0;
    std::vector<std::string> lines;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(process.answerTimeoutMs);
    while (answered < asked.size()) {
        // Sending and reading take turns, because with a large batch both sides could otherwise
        // block on full buffers. Room to write is asked for only while something is unsent;
        // otherwise poll would return at once over and over.
        pollfd wait{process.channel, short(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
        const int ready = poll(&wait, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            answers.clear();
            return Fail(process, "hspell gave no answer within " +
                                     std::to_string(process.answerTimeoutMs) + " ms");
        }
        if (ready < 0) {
            answers.clear();
            return Fail(process, "waiting for hspell: " + ErrorText(errno));
        }
        if ((wait.revents & POLLOUT) && sent < request.size()) {
            const ssize_t put =
                send(process.channel, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (put < 0 && errno != EAGAIN && errno != EINTR) {
                answers.clear();
                return Fail(process, "writing to hspell: " + ErrorText(errno) + "; " +
                                         ExitDescription(process));
            }
            // send may take only part of the request; the rest goes out on a later turn.
            if (put > 0) sent += size_t(put);
        }
        // A hang-up or error also leads to a read, which delivers any last bytes or shows that the
        // channel is closed.
        if (!(wait.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        bool timedOut = false;
        // poll has already reported the channel ready, so the current time is passed as the
        // deadline and no further wait happens.
        if (!ReadSome(process, Clock::now(), timedOut)) {
            answers.clear();
            return Fail(process, "hspell stopped answering: " + ExitDescription(process));
        }
        // The limit restarts whenever bytes arrive, so it bounds hspell's silence and not the time
        // for the whole batch.
        deadline = Clock::now() + std::chrono::milliseconds(process.answerTimeoutMs);
        size_t from = 0;
        // An answer may be spread over several reads: complete lines wait in lines and an
        // unfinished one stays in pending. With "*\n\n*" pending, the first answer is parsed and
        // the last "*" is kept for the next read.
        while (answered < asked.size()) {
            const size_t end = process.pending.find('\n', from);
            if (end == std::string::npos) break;
            std::string line = process.pending.substr(from, end - from);
            from = end + 1;
            if (!line.empty()) {
                lines.push_back(HspellDecode(line));
                continue;
            }
            answers[asked[answered++]] = ParseHspellAnswer(lines);
            lines.clear();
        }
        // Used lines are removed once per read, after the scan, as from counts from the old start
        // of pending.
        process.pending.erase(0, from);
    }
    return true;
}

void StopHspell(HspellProcess& process) {
    // Closing the channel comes before the wait, because the end of its input is what tells hspell
    // to exit.
    if (process.channel >= 0) close(process.channel);
    if (process.errors >= 0) close(process.errors);
    // Resetting the descriptors makes a second call harmless; the destructor calls this again
    // after an explicit stop or a failure.
    process.channel = -1;
    process.errors = -1;
    if (process.pid > 0) {
        // hspell ends when its input closes; one that does not within 100 ms is killed.
        bool ended = false;
        for (int k = 0; k < 100 && !ended; ++k) {
            int status = 0;
            const pid_t done = waitpid(process.pid, &status, WNOHANG);
            // A failed waitpid also counts as ended, as there is then no child left to wait for.
            ended = done == process.pid || done < 0;
            if (!ended) usleep(1000);
        }
        if (!ended) {
            kill(process.pid, SIGKILL);
            int status = 0;
            // SIGKILL cannot be caught, so this blocking wait comes to an end; it also reaps the
            // child so that no zombie remains.
            waitpid(process.pid, &status, 0);
        }
    }
    process.pid = -1;
    process.pending.clear();
    // An earlier, more exact reason is kept.
    if (process.failure.empty()) process.failure = "hspell was stopped";
}

#endif

} // namespace thes::hebrew
