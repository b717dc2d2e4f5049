// The thes command: looks words up through the engine, compiles lexicon sources into lexicon
// files, checks sources (lint), dumps lexicon files back to source, and converts from and to
// MyThes data. Exit codes: 0 found or done, 1 not found or findings, 2 error.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "compiler.h"
#include "dump.h"
#include "lint.h"
#include "lookup.h"
#include "main.h"
#include "mythes.h"
#include "source.h"
#include "text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// Defined after the includes on purpose, so the system headers keep their own declarations and
// just the calls below are redirected. ImportMyThesFile can then write isatty(fileno(stderr))
// alike on every platform.
#define isatty IsConsoleStream
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using namespace thes::tools;
namespace fs = std::filesystem;

constexpr int kExitDone = 0;
constexpr int kExitFindings = 1;
constexpr int kExitError = 2;
// Counts errors alone; warnings are printed however many there are.
constexpr size_t kMaxShownErrors = 100;

// Where the bundled lexicon lies relative to the thes executable, in build and install trees;
// on Windows beside thes.exe and thesaurus.dll, as the release unpacks.
#ifdef _WIN32
constexpr const char* kBundledLexicon = "hebrew.thes";
#else
constexpr const char* kBundledLexicon = "../share/thesaurus/hebrew.thes";
#endif

// Asks the system for the running program's own path first, because argv[0] is whatever the caller
// passed. Every route uses calls that report failure by value, so a lookup without a usable path
// still goes on to an ordinary file error.
fs::path ExecutableDirectory(const char* argv0) {
    std::error_code failure;
#ifdef _WIN32
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the full buffer size when the path was cut off,
    // so just a length strictly between the two is a whole path. Otherwise control falls through
    // to argv[0].
    if (length > 0 && length < MAX_PATH) return fs::path(buffer).parent_path();
#else
    // The link exists on Linux; on a system without /proc the read sets failure and argv[0] is
    // used below.
    fs::path self = fs::read_symlink("/proc/self/exe", failure);
    if (!failure) return self.parent_path();
#endif
    // A relative argv[0] is resolved against the current directory, so this must run before
    // anything changes that directory.
    return fs::absolute(PathFromUtf8(argv0), failure).parent_path();
}

std::string BundledLexicon(const char* argv0) {
    std::error_code failure;
    // The weak form also accepts a path whose last parts do not exist, so a missing lexicon is
    // still named by a short path. For example /usr/bin joined with ../share/thesaurus/hebrew.thes
    // becomes /usr/share/thesaurus/hebrew.thes.
    const fs::path path =
        fs::weakly_canonical(ExecutableDirectory(argv0) / kBundledLexicon, failure);
    // When the path cannot be normalised, the joined one is handed on as it is, and opening it
    // decides whether the lexicon is there.
    return PathToUtf8(failure ? ExecutableDirectory(argv0) / kBundledLexicon : path);
}

// Prints to stderr in the order found. Needs the lexicon the diagnostics were made from, since
// FormatDiagnostic takes it to word each one.
void PrintDiagnostics(const char* command, const SourceLexicon& lexicon,
                      const std::vector<Diagnostic>& diagnostics) {
    size_t errors = 0;
    for (const Diagnostic& diagnostic : diagnostics) {
        // The increment runs for errors alone, as a warning stops the condition before it.
        // Counting goes on past the limit so that the remainder can be told: with 250 errors, 100
        // are printed and the line below says 150 more.
        if (!diagnostic.warning && ++errors > kMaxShownErrors) continue;
        std::fprintf(stderr, "%s\n", FormatDiagnostic(lexicon, diagnostic).c_str());
    }
    if (errors > kMaxShownErrors) {
        std::fprintf(stderr, "thes %s: %zu more errors not shown\n", command,
                     errors - kMaxShownErrors);
    }
}

// The compile report's line on the senses made for listed words, and what was left out.
void PrintGroupReport(const GroupReport& report) {
    // The line is put together from up to three pieces, and the newline comes after the last; a
    // message printed in between would break it up.
    std::fprintf(stderr, "thes compile: made %zu senses for %zu words that are only listed",
                 report.senses, report.words);
    if (report.merged > 0) std::fprintf(stderr, "; %zu merged into an earlier one", report.merged);
    if (report.overBound > 0) {
        std::fprintf(stderr, "; %zu left out beyond %zu a word", report.overBound, kMaxMadeSenses);
    }
    std::fprintf(stderr, "\n");
    // One warning for each reason, with its count, rather than one for each sense; a single
    // example follows below.
    for (const auto& [why, count] : report.dropped) {
        std::fprintf(stderr, "thes compile: warning: dropped %zu made senses %s\n", count,
                     why.c_str());
    }
    if (!report.firstDropped.empty()) {
        std::fprintf(stderr, "thes compile: the first dropped: %s\n", report.firstDropped.c_str());
    }
}

// Reads and parses source files into one model, their problems into diagnostics. False, with a
// message, when a file cannot be read.
bool ParseSources(const char* command, const std::vector<std::string>& sources,
                  SourceLexicon& lexicon, std::vector<Diagnostic>& diagnostics) {
    // All files go into the one model, so a word in one source can be checked against the others.
    // An unreadable file stops the loop at once, while a parse problem just adds a diagnostic, so
    // one run reports the problems of every file.
    for (const std::string& path : sources) {
        std::string text;
        std::string error;
        if (!ReadWholeFile(path, text, error)) {
            std::fprintf(stderr, "thes %s: %s\n", command, error.c_str());
            return false;
        }
        ParseSource(text, path, lexicon, diagnostics);
    }
    return true;
}

// Runs in stages: parse, lay out, print diagnostics, write. The output file is touched just in the
// last stage, so a failure before it leaves an earlier file at that path as it was.
int Compile(const std::vector<std::string>& sources, const std::string& output,
            const CompileOptions& options) {
    SourceLexicon lexicon;
    std::vector<Diagnostic> diagnostics;
    if (!ParseSources("compile", sources, lexicon, diagnostics)) return kExitError;
    thes::LexiconImage image;
    // Taken before CompileLexicon adds diagnostics of its own to the same vector.
    const bool parsed = !HasErrors(diagnostics);
    // A source that does not parse is not laid out: its model is incomplete.
    GroupReport groups;
    const bool compiled = parsed && CompileLexicon(lexicon, image, diagnostics, options, &groups);
    // Comes before the failure exit, so that warnings are seen after a successful compile too.
    PrintDiagnostics("compile", lexicon, diagnostics);
    if (!compiled) {
        std::fprintf(stderr, "thes compile: %s not written\n", output.c_str());
        return kExitError;
    }
    std::string error;
    if (!thes::WriteLexiconFile(image, output, error)) {
        std::fprintf(stderr, "thes compile: %s\n", error.c_str());
        return kExitError;
    }
    // Without groups no senses are made for listed words, so there is nothing to report. It waits
    // for the write to succeed, so the counts describe a file that exists.
    if (options.groups) PrintGroupReport(groups);
    return kExitDone;
}

// Reads X.exceptions beside the source X.lexsrc, when there is one.
bool ReadExceptions(const std::string& source, uint32_t sourceFile, SourceLexicon& lexicon,
                    std::vector<LintExceptions>& exceptions, std::vector<Diagnostic>& errors) {
    // Replaces just the last extension and keeps the directory: data/a.b.lexsrc gives
    // data/a.b.exceptions.
    const std::string path = PathToUtf8(PathFromUtf8(source).replace_extension(".exceptions"));
    std::error_code failure;
    // Having no exceptions file is the ordinary case and counts as success; false is kept for a
    // file that is there but cannot be read.
    if (!fs::exists(PathFromUtf8(path), failure)) return true;
    std::string text;
    std::string error;
    if (!ReadWholeFile(path, text, error)) {
        std::fprintf(stderr, "thes lint: %s\n", error.c_str());
        return false;
    }
    // The path must be registered before parsing, because diagnostics name a file by its index in
    // lexicon.files. With three sources, the first exceptions file gets index 3, while sourceFile
    // still says which source it belongs to.
    lexicon.files.push_back(path);
    LintExceptions file;
    ParseExceptions(text, static_cast<uint32_t>(lexicon.files.size() - 1), sourceFile, file,
                    errors);
    exceptions.push_back(std::move(file));
    return true;
}

struct LintCommand {
    std::vector<std::string> sources;
    std::vector<std::string> commonLists; // word lists of common words, for closure
    // Has an effect just when commonLists is not empty, since ReportClosure is not called
    // otherwise.
    bool showClosure = false;
};

// The closure count over the word lists, and each gap when asked for. Not a finding: the
// lexicon grows towards it.
bool ReportClosure(const LintCommand& command, const SourceLexicon& lexicon) {
    // A set, so a word that stands in several lists is counted once in the total.
    std::set<std::string> common;
    for (const std::string& path : command.commonLists) {
        std::string text;
        std::string error;
        if (!ReadWholeFile(path, text, error)) {
            std::fprintf(stderr, "thes lint: %s\n", error.c_str());
            return false;
        }
        ReadWordList(text, common);
    }
    const std::vector<ClosureGap> gaps = FindClosureGaps(lexicon, common);
    if (command.showClosure) {
        for (const ClosureGap& gap : gaps) {
            // Made into a diagnostic merely to get the same position format as the findings. It is
            // printed directly and is not added to the report, so it does not change the exit
            // code.
            Diagnostic note;
            note.at = gap.at;
            note.message = "note: '" + gap.word + "' is a common word without an entry of its own";
            std::printf("%s\n", FormatDiagnostic(lexicon, note).c_str());
        }
    }
    // The summary goes to stderr and the gaps to stdout, which keeps stdout to lines that each
    // point at a place. The hint about --show-closure appears just when there are gaps and they
    // were not listed.
    std::fprintf(stderr,
                 "thes lint: closure: %zu listed words of the %zu common words have no entry of "
                 "their own%s\n",
                 gaps.size(), common.size(),
                 gaps.empty() || command.showClosure ? "" : " (--show-closure lists them)");
    return true;
}

// Checks in order of dependence: the sources must parse, then compile, and then the conventions
// are checked. Errors end the run with 2 before any finding is printed, so exit code 1 means that
// the full check ran.
int Lint(const LintCommand& command) {
    const std::vector<std::string>& sources = command.sources;
    SourceLexicon lexicon;
    std::vector<Diagnostic> errors;
    std::vector<LintExceptions> exceptions;
    if (!ParseSources("lint", sources, lexicon, errors)) return kExitError;
    // Exception files come after the sources, so that a source's index is its place in sources.
    for (size_t k = 0; k < sources.size(); ++k) {
        if (!ReadExceptions(sources[k], static_cast<uint32_t>(k), lexicon, exceptions, errors)) {
            return kExitError;
        }
    }
    // An incomplete model is not compiled, as in Compile, since it would give errors that merely
    // follow from the first ones.
    if (!HasErrors(errors)) {
        // What the compiler refuses is an error of the source too; a headword given twice is a
        // finding of lint's own.
        thes::LexiconImage image;
        // Kept apart from errors so that duplicates can be filtered out before HasErrors judges
        // the whole. The image is thrown away; the compile is run for its diagnostics.
        std::vector<Diagnostic> compiled;
        CompileLexicon(lexicon, image, compiled);
        for (Diagnostic& diagnostic : compiled) {
            if (diagnostic.problem != Problem::Duplicate) errors.push_back(std::move(diagnostic));
        }
    }
    // Runs before the error check, so that warnings are shown even when lint goes on.
    PrintDiagnostics("lint", lexicon, errors);
    if (HasErrors(errors)) {
        std::fprintf(stderr, "thes lint: the sources have errors; fix them to check the rest\n");
        return kExitError;
    }
    // Spelling and word class need hspell; without it lint checks the structure alone.
    thes::hebrew::HspellProcess hspell;
    thes::hebrew::HspellOptions options;
    options.program = thes::hebrew::HspellProgramFromEnvironment();
    // A failed start is not an error: it is noted on stderr and the checks that need hspell are
    // left out.
    const bool started = thes::hebrew::StartHspell(hspell, options);
    // Adapts the hspell process to the callback the checker takes. It holds hspell by reference,
    // so it may not be used after this function returns.
    const AnalyseWords analyse = [&hspell](const std::vector<std::string>& words,
                                           std::vector<WordAnalysis>& results, std::string& error) {
        std::vector<thes::hebrew::HspellAnswer> answers;
        if (!thes::hebrew::AnalyseWords(hspell, words, answers)) {
            // Copied into error because the checker passes on just that string, and it is what the
            // caller prints.
            error = "hspell failed: " + hspell.failure;
            return false;
        }
        // Emptied first, so that results holds exactly one entry for each answer, in the answers'
        // order, whatever the caller passed in.
        results.clear();
        for (const thes::hebrew::HspellAnswer& answer : answers) {
            results.push_back(FromHspell(answer));
        }
        return true;
    };
    if (!started) {
        std::fprintf(stderr, "thes lint: spelling and word-class checks skipped: %s\n",
                     hspell.failure.c_str());
    }
    LintReport report;
    std::string error;
    // Not a recursion: these five arguments select the checker's overload, not the one-argument
    // function above. A null callback tells it to do without hspell.
    if (!Lint(lexicon, exceptions, started ? &analyse : nullptr, report, error)) {
        std::fprintf(stderr, "thes lint: %s\n", error.c_str());
        return kExitError;
    }
    // Findings alone go to stdout here; notes and totals go to stderr, so the findings can be
    // piped or saved by themselves.
    for (const Diagnostic& finding : report.findings) {
        std::printf("%s\n", FormatDiagnostic(lexicon, finding).c_str());
    }
    for (const std::string& note : report.notes)
        std::fprintf(stderr, "thes lint: %s\n", note.c_str());
    std::string byFile;
    // Exceptions files are in lexicon.files too, so one source with an exceptions file also gets
    // the breakdown.
    if (lexicon.files.size() > 1) {
        // Where the findings are, so that each writer of a source sees their share.
        std::vector<size_t> counts(lexicon.files.size());
        // Sized by lexicon.files rather than by sources, because a finding may lie in an
        // exceptions file, whose index comes after those of the sources.
        for (const Diagnostic& finding : report.findings) ++counts[finding.at.file];
        for (size_t k = 0; k < counts.size(); ++k) {
            if (counts[k] == 0) continue;
            // The first entry opens the list and later ones continue it: counts of 3, 0 and 2 give
            // ": a.lexsrc 3, c.lexsrc 2". With no findings the string stays empty and the summary
            // ends after the total.
            byFile += (byFile.empty() ? ": " : ", ") +
                      PathToUtf8(PathFromUtf8(lexicon.files[k]).filename()) + " " +
                      std::to_string(counts[k]);
        }
    }
    std::fprintf(stderr, "thes lint: %zu headwords in %zu sources, %zu findings%s\n",
                 lexicon.headwords.size(), sources.size(), report.findings.size(), byFile.c_str());
    // Fails just when a word list cannot be read; gaps themselves leave the exit code to the
    // findings.
    if (!command.commonLists.empty() && !ReportClosure(command, lexicon)) return kExitError;
    return report.findings.empty() ? kExitDone : kExitFindings;
}

bool LoadLexiconFile(const char* command, const std::string& path, LexiconFile& file) {
    std::string bytes;
    std::string error;
    // The file is parsed just when it was read, and both steps set the same error string, so one
    // message serves for either failure.
    if (!ReadWholeFile(path, bytes, error) ||
        !ReadLexiconFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), file, error)) {
        std::fprintf(stderr, "thes %s: %s: %s\n", command, path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// An empty path, which is what an -o left out gives, and "-" both mean stdout. Callers therefore
// keep their own messages on stderr, where they cannot mix with the output.
bool WriteOutput(const char* command, const std::string& path, const std::string& text) {
    if (path.empty() || path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Buffered text may reach its destination no earlier than this, so a full disk can show up
        // here rather than in fwrite.
        return std::fflush(stdout) == 0;
    }
    std::string error;
    if (!WriteFileAtomically(path, text, error)) {
        std::fprintf(stderr, "thes %s: %s\n", command, error.c_str());
        return false;
    }
    return true;
}

// Turns the file into source, then compiles that source again and compares the result with the
// file. A dump that does not compile or answers differently is an error; one that differs just in
// its bytes gets a note and exit code 0.
int Dump(const std::string& path, const std::string& output, const DumpOptions& options) {
    LexiconFile file;
    if (!LoadLexiconFile("dump", path, file)) return kExitError;
    const std::string name = PathToUtf8(PathFromUtf8(path).filename());
    SourceLexicon source;
    std::vector<std::string> warnings;
    // Returns the options under which the dumped source should be compiled; CheckDump needs the
    // same ones, or it would compare against a lexicon built another way.
    const CompileOptions compile = DumpLexicon(file, name, source, warnings, options);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "thes dump: warning: %s\n", warning.c_str());
    }
    // Done before writing, because the header depends on the result.
    const DumpCheck check = CheckDump(file, source, compile);
    std::vector<std::string> header{"Lexicon source dumped from " + name};
    if (options.all) {
        header.push_back("with the senses thes compile made for listed words (--all)");
    } else if (check.identical && check.needsNoGroups) {
        header.push_back("compiled without groups: thes compile --no-groups gives it back");
    }
    // Written before the verdict below, so a dump that fails the check is still there to be looked
    // at, though the command returns 2.
    if (!WriteOutput("dump", output, FormatSource(source, header))) return kExitError;

    if (!check.compiles) {
        std::fprintf(stderr, "thes dump: the dump does not compile:\n");
        for (const std::string& error : check.errors) std::fprintf(stderr, "  %s\n", error.c_str());
        return kExitError;
    }
    if (!check.sameAnswers) {
        std::fprintf(stderr, "thes dump: the dump answers lookups of '%s' differently\n",
                     check.firstDifference.c_str());
        return kExitError;
    }
    if (!check.identical && options.all) {
        std::fprintf(stderr, "thes dump: note: with --all the made senses are written as senses; "
                             "the dump compiles to a file with the same answers, not the same "
                             "bytes\n");
    } else if (!check.identical) {
        std::fprintf(stderr,
                     "thes dump: note: %s is not laid out as thes compile lays a lexicon "
                     "out; the dump compiles to a file with the same answers, not the "
                     "same bytes\n",
                     name.c_str());
    }
    return kExitDone;
}

// The map is ordered by reason, so equal reports print alike from run to run. An empty map prints
// nothing.
void PrintCounts(const char* what, const std::map<std::string, size_t>& counts) {
    for (const auto& [reason, count] : counts) {
        std::fprintf(stderr, "  %s %zu %s\n", what, count, reason.c_str());
    }
}

int ImportMyThesFile(const std::string& path, const std::string& output, size_t limit) {
    std::string dat;
    std::string error;
    if (!ReadWholeFile(path, dat, error)) {
        std::fprintf(stderr, "thes import-mythes: %s\n", error.c_str());
        return kExitError;
    }
    ImportOptions options;
    options.limit = limit;
    // Progress is shown on a terminal alone, since each update returns to the start of the line
    // and would pile up in a log file.
    if (isatty(fileno(stderr))) {
        options.progress = [](size_t headwords, double done) {
            // done is a fraction, so 0.42 is shown as 42%. The newline comes just at 1.0, which
            // moves later messages off the progress line.
            std::fprintf(stderr, "\rthes import-mythes: %zu headwords read (%.0f%%)", headwords,
                         done * 100.0);
            if (done >= 1.0) std::fprintf(stderr, "\n");
            std::fflush(stderr);
        };
    }
    SourceLexicon lexicon;
    ImportReport report;
    const std::string name = PathToUtf8(PathFromUtf8(path).filename());
    if (!ImportMyThes(dat, path, options, lexicon, report, error)) {
        std::fprintf(stderr, "thes import-mythes: %s\n", error.c_str());
        return kExitError;
    }
    std::vector<std::string> header{"Lexicon source imported from the MyThes data " + name};
    // A limit of 0, the default, means none was asked for, so the header says nothing of it.
    // Otherwise it records that the source is a partial import.
    if (limit > 0) header.push_back("(its first " + std::to_string(limit) + " headwords)");
    if (!WriteOutput("import-mythes", output, FormatSource(lexicon, header))) return kExitError;
    std::fprintf(stderr,
                 "thes import-mythes: read %zu headwords (%s); kept %zu headwords, %zu meanings, "
                 "%zu words\n",
                 report.headwordsRead, report.encoding.c_str(), report.headwordsKept,
                 report.sensesKept, report.wordsKept);
    PrintCounts("dropped", report.dropped);
    PrintCounts("adjusted", report.adjusted);
    return kExitDone;
}

// name is taken by value because an empty one is replaced here by the default.
int ExportMyThesFiles(const std::string& path, const std::string& directory, std::string name) {
    LexiconFile file;
    if (!LoadLexiconFile("export-mythes", path, file)) return kExitError;
    // hebrew.thes gives the name hebrew, and so the files th_hebrew.dat and th_hebrew.idx.
    if (name.empty()) name = PathToUtf8(PathFromUtf8(path).stem());
    std::error_code failure;
    fs::create_directories(PathFromUtf8(directory), failure);
    // Tests the error code and not the return value, because create_directories also returns false
    // when the directory is already there, which is fine here.
    if (failure) {
        std::fprintf(stderr, "thes export-mythes: cannot create %s: %s\n", directory.c_str(),
                     failure.message().c_str());
        return kExitError;
    }
    std::string dat;
    std::string idx;
    ExportReport report;
    // A MyThes index holds byte offsets into its .dat file, so both texts must come from the same
    // call and be written without changes.
    ExportMyThes(file, dat, idx, report);
    const std::string base = PathToUtf8(PathFromUtf8(directory) / PathFromUtf8("th_" + name));
    // The extensions are appended as text, so a dot in the name survives: a.b gives th_a.b.dat.
    // The index is not attempted when the data file could not be written.
    if (!WriteOutput("export-mythes", base + ".dat", dat) ||
        !WriteOutput("export-mythes", base + ".idx", idx)) {
        return kExitError;
    }
    std::fprintf(stderr,
                 "thes export-mythes: wrote %zu headwords, %zu meanings to %s.dat and "
                 "%s.idx\n",
                 report.headwords, report.meanings, base.c_str(), base.c_str());
    PrintCounts("adjusted", report.adjusted);
    return kExitDone;
}

} // namespace

// Declares every subcommand, parses once, then runs the one chosen. Options are bound to the local
// variables by reference, so these must stay alive until the dispatch at the end. Arguments are
// taken as UTF-8, since paths made from them go through PathFromUtf8.
int ThesMain(int argc, char** argv) {
    CLI::App app{"Tools of the Hebrew thesaurus: look words up, build lexicons from source or "
                 "MyThes data, and turn lexicons back into source or MyThes data.\n"
                 "Exit codes: 0 found or done, 1 not found or findings, 2 error.",
                 "thes"};
    // Exactly one subcommand must be given, so at most one branch of the dispatch applies.
    app.require_subcommand(1);
    // Options are written as on other systems: "/dir/file" is a path on Windows too.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("thes ") + THES_VERSION);

    LookupOptions lookup;
    CLI::App* lookupCommand = app.add_subcommand(
        "lookup", "Look words up through the engine, as a word processor does, and print their "
                  "senses and, under each, its words with their labels. A word not found as it "
                  "stands is analysed: prefixes (ו ה ב כ ל מ ש and their sequences) are "
                  "stripped, and hspell, where installed (THES_HSPELL names another program, "
                  "empty turns it off), gives its lemmas; the readings found are answered, and "
                  "the words offered carry the word's prefix. Inflection endings are not put "
                  "back: the synonyms of a lemma are offered as lemmas");
    lookupCommand->add_option("--lexicon", lookup.lexicon,
                              "Lexicon file (default: the bundled Hebrew lexicon)");
    lookupCommand->add_flag("--json", lookup.json, "Print the answers as JSON");
    lookupCommand->add_flag("--exact", lookup.exact,
                            "Look words up only as they stand: no prefix or hspell analysis");
    lookupCommand->add_option("words", lookup.words,
                              "Words to look up; without any, words are read from standard "
                              "input, one a line");

    // Belongs to compile alone; lint binds its own list in LintCommand.
    std::vector<std::string> sources;
    std::string compileOutput;
    CLI::App* compileCommand = app.add_subcommand(
        "compile", "Compile lexicon source files (see docs/lexicon-source.md) into one lexicon "
                   "file; nothing is written when a source has an error");
    compileCommand->add_option("sources", sources, "Source files")->required();
    compileCommand->add_option("-o,--output", compileOutput, "Lexicon file to write")->required();
    bool noGroups = false;
    compileCommand->add_flag("--no-groups", noGroups,
                             "Make no senses for the words that are only listed (by default each "
                             "gets a sense for every group it is listed in as a synonym)");

    LintCommand lint;
    CLI::App* lintCommand = app.add_subcommand(
        "lint", "Check lexicon sources against the lexicon's conventions (data/README.md): "
                "structure, and spelling and word class through hspell where it is installed "
                "(THES_HSPELL names it; empty turns it off), with the exceptions of X.exceptions "
                "beside X.lexsrc. Prints each finding as file:line:column: reason. Exit codes: 0 "
                "clean, 1 findings, 2 error");
    lintCommand->add_option("sources", lint.sources, "Source files, checked as one lexicon")
        ->required();
    lintCommand->add_option("--common", lint.commonLists,
                            "Word lists of common words (one a line): count the listed words "
                            "among them that have no entry of their own");
    lintCommand->add_flag("--show-closure", lint.showClosure,
                          "With --common, print each such word where it is first listed");

    std::string dumpInput;
    std::string dumpOutput;
    CLI::App* dumpCommand = app.add_subcommand(
        "dump", "Write a lexicon file back as source; compiling it gives the same lexicon");
    dumpCommand->add_option("lexicon", dumpInput, "Lexicon file")->required();
    dumpCommand->add_option("-o,--output", dumpOutput, "Source file to write (default: stdout)");
    DumpOptions dumpOptions;
    dumpCommand->add_flag("--all", dumpOptions.all,
                          "Write also the senses thes compile made for listed words, for review");

    std::string importInput;
    std::string importOutput;
    size_t importLimit = 0;
    CLI::App* importCommand = app.add_subcommand(
        "import-mythes", "Turn a MyThes .dat file into lexicon source, leaving out (and "
                         "counting) what a lexicon cannot hold");
    importCommand->add_option("dat", importInput, "MyThes .dat file")->required();
    importCommand->add_option("-o,--output", importOutput, "Source file to write")->required();
    importCommand->add_option("--limit", importLimit, "Import only the first N headwords");

    std::string exportInput;
    std::string exportDirectory;
    std::string exportName;
    CLI::App* exportCommand = app.add_subcommand(
        "export-mythes", "Write a lexicon's answers as MyThes files th_NAME.dat and th_NAME.idx");
    exportCommand->add_option("lexicon", exportInput, "Lexicon file")->required();
    exportCommand->add_option("-o,--output", exportDirectory, "Directory to write to")->required();
    exportCommand->add_option("--name", exportName,
                              "NAME of the files (default: the lexicon's file name without its "
                              "extension)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version requests arrive here as exceptions too, and exit prints them and
        // returns 0. The library's other codes are all turned into 2, so that a usage error is not
        // taken for "not found or findings".
        return app.exit(error) == 0 ? kExitDone : kExitError;
    }

    if (lookupCommand->parsed()) {
        // Filled in after parsing, so the bundled path is worked out just for a lookup that names
        // no lexicon.
        if (lookup.lexicon.empty()) lookup.lexicon = BundledLexicon(argv[0]);
        return RunLookup(lookup, stdout, stderr);
    }
    // The flag says what to leave out and the option what to make, hence the negation.
    if (compileCommand->parsed()) return Compile(sources, compileOutput, {!noGroups});
    if (lintCommand->parsed()) return Lint(lint);
    if (dumpCommand->parsed()) return Dump(dumpInput, dumpOutput, dumpOptions);
    if (importCommand->parsed()) return ImportMyThesFile(importInput, importOutput, importLimit);
    if (exportCommand->parsed()) return ExportMyThesFiles(exportInput, exportDirectory, exportName);
    // Keeps a defined exit code should a subcommand be added above without a branch here.
    return kExitError;
}

#ifndef _WIN32
int main(int argc, char** argv) {
    return ThesMain(argc, argv);
}
#endif
