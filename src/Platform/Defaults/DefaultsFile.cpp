#include "DefaultsFile.h"

#include "GestureCore/RegularFile.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <cstdio>

namespace ferlune::DefaultsFile {

std::optional<std::string> contentProblem(std::string_view text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError()) {
        return "it is not UTF-8 text";
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') {
            return "it holds control characters";
        }
    }
    // QSettings writes sections, "key=value" lines (a value may go on over lines ending in a backslash) and reads
    // comments; anything else is not a file of ours.
    bool continued = false;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        const bool wasContinued = continued;
        continued = !line.empty() && line.back() == '\\';
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (wasContinued || line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[' ? line.back() == ']'
                                : line.find('=') != std::string_view::npos && line.front() != '=') {
            continue;
        }
        return "line " + std::to_string(number) + " is neither a section, a key and value, nor a comment";
    }
    return std::nullopt;
}

std::optional<std::string> problem(const std::filesystem::path& file) {
    // Read through the capped reader: it never waits on a FIFO and never takes more than the cap.
    const RegularFile::ReadResult read = RegularFile::read(file, maxBytes, RegularFile::Links::follow);
    if (read.missing()) {
        return std::nullopt;
    }
    if (!read) {
        return read.problem();
    }
    return contentProblem(*read);
}

bool setAsideIfUnusable(const std::filesystem::path& file, const std::function<std::time_t()>& now) {
    const std::optional<std::string> why = problem(file);
    if (!why) {
        return true;
    }
    std::filesystem::path aside = file;
    aside.replace_extension();
    aside += ".corrupt-" + std::to_string(now ? now() : std::time(nullptr)) + file.extension().string();
    if (RegularFile::moveAside(file, aside)) {
        std::fprintf(stderr, "Ferlune: %s could not be used (%s); moved aside to %s, starting with fresh defaults\n",
                     file.c_str(), why->c_str(), aside.c_str());
        return true;
    }
    std::fprintf(stderr, "Ferlune: %s could not be used (%s) nor moved aside; the defaults are not kept this time\n",
                 file.c_str(), why->c_str());
    return false;
}

} // namespace ferlune::DefaultsFile
