// The engine's lists against the tools' model of the engine: for every key of a lexicon whose
// entries are in order, the listed senses (code, text), the entry behind each listed sense and
// that entry's words must be the same in both.
#include "model_check.h"

#include <string>

#include "fuzz_support.h"
#include "lexicon_file.h"
#include "lookup/lookup.h"

namespace thes::fuzz {
namespace {

// The items of a PackedList of count items.
std::vector<tools::ListedItem> Items(const uint8_t* list, int32_t count) {
    std::vector<tools::ListedItem> items;
    for (int32_t k = 0; k < count; ++k) {
        tools::ListedItem item;
        item.code = *list++;
        while (*list != 0) item.text.push_back(static_cast<char>(*list++));
        ++list;
        items.push_back(item);
    }
    return items;
}

} // namespace

void CompareWithModel(const std::vector<uint8_t>& bytes) {
    tools::LexiconFile file;
    std::string error;
    FUZZ_CHECK(tools::ReadLexiconFile(bytes, file, error));
    if (!tools::EntriesInOrder(file, nullptr)) return;
    for (const auto& [key, senses] : tools::AllAnswers(file)) {
        uint8_t list[kScratchListSize];
        int32_t first = -1;
        const auto* query = reinterpret_cast<const uint8_t*>(key.c_str());
        const int32_t count = ListSenses(query, list, kScratchListSize, &first);
        FUZZ_CHECK(count == static_cast<int32_t>(senses.size()));
        const std::vector<tools::ListedItem> listed = Items(list, count);
        for (int32_t k = 0; k < count; ++k) {
            const tools::ListedSense& sense = senses[static_cast<size_t>(k)];
            FUZZ_CHECK(listed[static_cast<size_t>(k)] == sense.sense);
            const int32_t entry = ListedSenseEntry(query, first, k);
            FUZZ_CHECK(entry == sense.entry);
            const int32_t words = ListSynonyms(first, entry - first, list, kScratchListSize);
            if (!sense.wordsListed) {
                FUZZ_CHECK(words == 0);
                continue;
            }
            FUZZ_CHECK(Items(list, words) == sense.words);
        }
    }
}

} // namespace thes::fuzz
