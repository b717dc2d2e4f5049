// Fuzz target: the input is a lexicon source file, parsed and compiled as thes compile does.
// A source that compiles must write a lexicon, print back to a source that compiles to the same
// bytes, and load into the engine so that every headword is found and every key answers as the
// tools' model of the engine says.
#include <string>
#include <string_view>
#include <vector>

#include "compiler.h"
#include "fuzz_support.h"
#include "lexicon/lexicon.h"
#include "lexicon/writer.h"
#include "lookup/lookup.h"
#include "model_check.h"
#include "source.h"
#include "text.h"

using namespace thes;
using namespace thes::fuzz;

namespace {

// Parses and compiles text; false when it does not compile.
bool Compile(std::string_view text, tools::SourceLexicon& lexicon, std::vector<uint8_t>& bytes) {
    std::vector<tools::Diagnostic> diagnostics;
    tools::ParseSource(text, "fuzz.lexsrc", lexicon, diagnostics);
    for (const tools::Diagnostic& diagnostic : diagnostics) {
        FUZZ_CHECK(!tools::FormatDiagnostic(lexicon, diagnostic).empty());
    }
    if (tools::HasErrors(diagnostics)) return false;
    LexiconImage image;
    const bool compiled = tools::CompileLexicon(lexicon, image, diagnostics);
    FUZZ_CHECK(compiled == !tools::HasErrors(diagnostics));
    if (!compiled) return false;
    std::string error;
    FUZZ_CHECK(WriteLexicon(image, bytes, error));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tools::SourceLexicon lexicon;
    std::vector<uint8_t> bytes;
    if (!Compile(text, lexicon, bytes)) return 0;

    // The source printed back compiles to the same lexicon.
    tools::SourceLexicon reparsed;
    std::vector<uint8_t> again;
    FUZZ_CHECK(Compile(tools::FormatSource(lexicon, {}), reparsed, again));
    FUZZ_CHECK(again == bytes);

    ResetModuleForInput();
    MemoryFile& file = SharedMemoryFile();
    Replace(file, bytes.data(), bytes.size());
    FUZZ_CHECK(LoadLexicon(file.path.c_str()));
    if (lexiconTables.entryTotal > 0) CompareWithModel(bytes);
    for (const tools::SourceHeadword& headword : lexicon.headwords) {
        const std::string key = tools::HeadwordKey(headword.text.bytes);
        FUZZ_CHECK(FindHeadword(reinterpret_cast<const uint8_t*>(key.c_str())) >= 0);
    }
    UnloadLexicon();
    return 0;
}
