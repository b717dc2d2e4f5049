// The lexicon writer: lays out entries, links, notes and styles as the bytes of a lexicon file
// and writes them so that a reader never sees a half-written file. It checks only what the
// records can hold; order and meaning are the caller's, so tests can write malformed files.
#include "lexicon/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>

#include "lexicon/lexicon.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace thes {

namespace {

// Low byte first, as ReadU16 takes it back: 0x1234 is stored as 34 12, whatever the byte order of
// the machine.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutI32(std::vector<uint8_t>& out, int32_t value) {
    // Shifted as unsigned bits, so a negative value keeps its two's complement bytes: -2 becomes
    // FE FF FF FF, from which ReadI32 gives -2 again.
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

// A text padded with zero bytes to the width of its record.
void PutPadded(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    out.insert(out.end(), text.begin(), text.end());
    // The subtraction is unsigned, so the text must already be known to fit; WriteLexicon runs
    // TextsFit first. A text that fills its record gets no zero byte: a note of 10 bytes adds
    // none, and RecordTextLength then stops at the record's size.
    out.insert(out.end(), width - text.size(), 0);
}

// Finds the first text of a table that does not fit its record.
bool TextsFit(const std::vector<std::string>& texts, size_t width, const char* what,
              std::string& error) {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() > width) {
            // For a note of 12 bytes at index 3 this reads "note 3 has 12 bytes; a note holds at
            // most 10".
            error = std::string(what) + " " + std::to_string(i) + " has " +
                    std::to_string(texts[i].size()) + " bytes; a " + what + " holds at most " +
                    std::to_string(width);
            return false;
        }
    }
    return true;
}

// The trailer stores each total as a signed 32-bit number. A count of 2147483648 would turn
// negative there, and the loader refuses a negative total.
bool CountFits(size_t count, const char* table, std::string& error) {
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        error = std::string(table) + " table has " + std::to_string(count) +
                " records; the trailer holds at most " +
                std::to_string(std::numeric_limits<int32_t>::max());
        return false;
    }
    return true;
}

} // namespace

bool WriteLexicon(const LexiconImage& image, std::vector<uint8_t>& bytes, std::string& error) {
    // Every check comes before the first byte is laid out, so a refused image leaves bytes
    // untouched. This one also keeps the copy into the 24-byte text array below within its bounds.
    for (size_t i = 0; i < image.entries.size(); ++i) {
        const std::string& text = image.entries[i].text;
        if (text.size() > static_cast<size_t>(kEntryTextSize)) {
            error = "entry " + std::to_string(i) + " has a text of " + std::to_string(text.size()) +
                    " bytes; an entry text holds at most " + std::to_string(kEntryTextSize);
            return false;
        }
    }
    if (!TextsFit(image.notes, kNoteSize, "note", error) ||
        !TextsFit(image.styles, kStyleSize, "style", error) ||
        !CountFits(image.entries.size(), "entry", error) ||
        !CountFits(image.links.size(), "link", error) ||
        !CountFits(image.notes.size(), "note", error) ||
        !CountFits(image.styles.size(), "style", error)) {
        return false;
    }

    std::vector<uint8_t> out;
    out.reserve(image.entries.size() * kEntrySize + image.links.size() * kLinkSize +
                image.notes.size() * kNoteSize + image.styles.size() * kStyleSize + kTrailerSize);
    for (const WriterEntry& entry : image.entries) {
        // Zero-filled before scrambling, so the padding is scrambled too: after a text of 5 bytes,
        // places 5 to 23 of the record hold the key's own bytes, which unscramble to zero and end
        // the text.
        uint8_t text[kEntryTextSize] = {};
        for (size_t i = 0; i < entry.text.size(); ++i)
            text[i] = static_cast<uint8_t>(entry.text[i]);
        ScrambleText(text);
        out.insert(out.end(), text, text + kEntryTextSize);
        // The order and widths of these fields must match the kEntry offsets: terminator at 24,
        // reserved at 25, sense word at 27, code at 29, link count at 30, first link at 31, 35
        // bytes in all.
        out.push_back(entry.terminator);
        PutU16(out, entry.reserved);
        PutU16(out, entry.senseWord);
        out.push_back(entry.code);
        out.push_back(entry.linkCount);
        PutI32(out, entry.firstLink);
    }
    for (const WriterLink& link : image.links) {
        PutU16(out, link.target);
        out.push_back(link.relation);
        out.push_back(link.note);
        out.push_back(link.style);
    }
    // The loader finds each table only by the sizes of those before it, so the tables must follow
    // in the order of its kTables, with nothing between them.
    for (const std::string& note : image.notes) PutPadded(out, note, kNoteSize);
    for (const std::string& style : image.styles) PutPadded(out, style, kStyleSize);
    // The trailer comes last because the loader looks for it in the file's final 16 bytes.
    // CountFits has bounded each count, so the casts keep its value.
    PutI32(out, static_cast<int32_t>(image.entries.size()));
    PutI32(out, static_cast<int32_t>(image.links.size()));
    PutI32(out, static_cast<int32_t>(image.notes.size()));
    PutI32(out, static_cast<int32_t>(image.styles.size()));
    bytes = std::move(out);
    return true;
}

#ifdef _WIN32
std::filesystem::path PathFromUtf8(std::string_view name) {
    // MultiByteToWideChar treats a length of 0 as an error, so an empty name is answered here. The
    // first call below only measures, the second converts; with an explicit length neither counts
    // a terminating zero.
    if (name.empty()) return {};
    const int size = static_cast<int>(name.size());
    std::wstring wide(
        static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, name.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    std::string name(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr,
                                                             0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, name.data(), static_cast<int>(name.size()),
                        nullptr, nullptr);
    return name;
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
    // Widened char by char, which is enough for the ASCII letters of a mode.
    const std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(PathFromUtf8(name).c_str(), wideMode.c_str());
}
#else
std::filesystem::path PathFromUtf8(std::string_view name) {
    return std::string(name);
}

std::string PathToUtf8(const std::filesystem::path& path) {
    return path.native();
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
    return std::fopen(name.c_str(), mode);
}
#endif

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    // The temporary lies beside the target so that the rename stays on one file system and
    // replaces the target in one step.
    std::random_device random;
    const std::string temporary =
        path + ".tmp-" + std::to_string(random()) + "-" + std::to_string(random());

    // Binary mode matters on Windows, where text mode would write each 0A byte as 0D 0A and shift
    // every record behind it.
    std::FILE* file = OpenFile(temporary, "wb");
    if (file == nullptr) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The call stands before && so that it runs even after a failed write; likewise fclose below,
    // which must release the file before it is renamed or removed. Buffered bytes may fail to
    // reach the disk only at these steps, so their results count too.
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    std::error_code failure;
    if (written) {
        std::filesystem::rename(PathFromUtf8(temporary), PathFromUtf8(path), failure);
        if (!failure) return true;
        error = "cannot replace " + path + ": " + failure.message();
    } else {
        error = "cannot write " + temporary;
    }
    // Reached after a failed write or a failed rename. The message is already composed, so failure
    // can be reused, and the outcome of the removal is not reported.
    std::filesystem::remove(PathFromUtf8(temporary), failure);
    return false;
}

bool WriteLexiconFile(const LexiconImage& image, const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!WriteLexicon(image, bytes, error)) return false;
    // The view carries its length because the bytes contain zeros.
    return WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

} // namespace thes
