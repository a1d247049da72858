// A report template as a user may hand it over. The first byte chooses how
// the rest is taken: bit 0 set, as the .xlsx file itself; clear, as parts
// that the fuzzer packs into a zip (bit 1: deflated, else stored), so that
// mutations reach the XML readers instead of failing the archive's checksums.
// Parts are written as
//   ==> xl/workbook.xml <==
//   <workbook ...
// A book that loads is edited as the report writer edits it, saved, and must
// load again with the edits in place.
#include <zip.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_files.h"
#include "platform/xlsx_book.h"

namespace {

using sundrel::fuzz::check;
using sundrel::fuzz::ScratchFile;
using sundrel::platform::XlsxBook;

using Parts = std::deque<std::pair<std::string, std::string>>;  // name, content

Parts splitParts(std::string_view text) {
    constexpr std::string_view kOpen = "==> ";
    constexpr std::string_view kClose = " <==\n";
    Parts parts;
    if (text.substr(0, kOpen.size()) != kOpen) {
        return parts;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nameEnd = text.find(kClose, at);
        if (nameEnd == std::string_view::npos) {
            break;
        }
        const std::size_t from = nameEnd + kClose.size();
        std::size_t next = text.find("\n==> ", from);
        const std::size_t end = next == std::string_view::npos ? text.size() : next;
        parts.emplace_back(std::string(text.substr(at + kOpen.size(), nameEnd - at - kOpen.size())),
                           std::string(text.substr(from, end - from)));
        at = next == std::string_view::npos ? text.size() : next + 1;
    }
    return parts;
}

bool writeZip(const std::string& path, const Parts& parts, bool deflate) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return false;
    }
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index =
            source != nullptr ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            continue;  // an empty or repeated name
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

// Control characters and a text that reads as an escape must survive.
constexpr std::string_view kWritten = "K35+200.00 _x0041_ \x01\t京";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile book("template.xlsx");
    static const ScratchFile report("report.xlsx");
    if (size < 1) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool written = (data[0] & 1) != 0
                             ? sundrel::fuzz::writeBytes(book.path(), rest.data(), rest.size())
                             : writeZip(book.path(), splitParts(rest), (data[0] & 2) != 0);
    XlsxBook workbook;
    if (!written || !workbook.load(book.path())) {
        return 0;
    }
    std::vector<bool> edited(workbook.sheetCount(), false);
    for (std::size_t i = 0; i < workbook.sheetCount(); ++i) {
        if (auto* sheet = workbook.sheet(i)) {
            (void)sheet->text(4, 2);
            (void)sheet->mergedRanges();
            sheet->merge(4, 5, 0, 0);
            edited[i] = sheet->writeText(4, 0, kWritten);
            workbook.setCellFill(*sheet, 4, 0, 0xFF0000);
            (void)workbook.cellFill(*sheet, 4, 0);
        }
    }
    if (!workbook.save(report.path())) {
        return 0;  // a part libzip cannot copy
    }
    XlsxBook saved;
    check(saved.load(report.path()), "a saved book loads again");
    check(saved.sheetCount() == workbook.sheetCount(), "a saved book keeps its sheets");
    for (std::size_t i = 0; i < saved.sheetCount(); ++i) {
        if (edited[i]) {
            check(saved.sheet(i) != nullptr && saved.sheet(i)->text(4, 0) == kWritten,
                  "a written text reads back");
        }
    }
    return 0;
}
