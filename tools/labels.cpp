// How the engine turns a word's style text into the code it shows: three register labels that
// give their own code, a list of labels that keep the word's relation, and the elevated register
// for everything else. The tools need it to tell whether two lexicons give the same answers.
#include "labels.h"

namespace thes::tools {
namespace {

struct StyleLabel {
    std::string_view text; // code page 1255
    uint8_t code;
};

constexpr StyleLabel kRegisterLabels[] = {
    {"\xF1\xEC\xF0\xE2", kSlangCode},                                      // slang
    {"\xE1\xEC\xF9\xE5\xEF\x20\xE4\xE3\xE9\xE1\xE5\xF8", kColloquialCode}, // colloquial
    {"\xE4\xEE\xE5\xF0\xE9\xFA", kVulgarCode},                             // vulgar
};

// Labels that keep the relation, each between commas; any piece of this text keeps it.
constexpr std::string_view kRelationStyleList =
    ",\xEE\xEC\xE9\xF6\xE9\xFA,\xF1\xF4\xF8\xE5\xFA\xE9\xFA,\xF0\xE3\xE9\xF8,"
    "\xE1\xEC\xF9\xE5\xEF \xE4\xEE\xF7\xF8\xE0,\xE1\xEC\xF9\xE5\xEF \xE7\xE6\"\xEC,"
    "\xEC\xEE\xE3\xF0\xE9\xFA,\xEE\xE9\xE5\xF9\xEF,";

} // namespace

// "high language", a text that no label names.
const std::string_view kElevatedStyleText = "\xEC\xF9\xE5\xEF \xE2\xE1\xE5\xE4\xE4";

uint8_t StyleCode(std::string_view text, uint8_t relation) {
    for (const StyleLabel& label : kRegisterLabels) {
        if (text == label.text) return label.code;
    }
    return kRelationStyleList.find(text) != std::string_view::npos ? relation : kElevatedCode;
}

} // namespace thes::tools
