/*
 * Loads a spreadsheet package from disk, reads its workbook, shared strings, styles and
 * worksheets, and writes it back with only the edited parts replaced. load stats the file, keeps
 * all of its bytes in Impl::bytes, opens them as a zip archive and checks the directory against
 * the size bounds. It then parses through a PartReader, whose running budget also caps what is
 * really unpacked. Impl records the archive entry index each worksheet and the styles part came
 * from, and package reopens the kept bytes and uses those indices to choose between regenerating
 * and copying each entry. save refuses to write over the very file that was loaded and goes
 * through replaceFileAtomically.
 */
#include "platform/xlsx_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "memory_zip.h"
#include "platform/atomic_file.h"
#include "platform/xlsx_address.h"
#include "platform/xlsx_text.h"

namespace sundrel::platform {
namespace {

// zip_discard closes the archive without writing anything back, which is all a read-only archive
// over a buffer needs.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Opens a zip archive held in `bytes` for reading; the bytes must outlive it.
Archive openArchive(const std::string& bytes) {
    // The error details stay local; a caller only sees a null Archive on any failure.
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0 libzip never frees the buffer, so the string stays owned by the caller and must
    // outlive the archive and the source.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // Only a successful open hands the source to the archive, so a source left without an archive
    // is freed here.
    if (archive == nullptr && source != nullptr) {
        zip_source_free(source);
    }
    zip_error_fini(&error);
    return Archive(archive);
}

// Part names compare without regard to case in a package.
std::optional<zip_uint64_t> locate(zip_t* archive, const std::string& partName) {
    // A negative index means no entry has that name.
    const zip_int64_t index = zip_name_locate(archive, partName.c_str(), ZIP_FL_NOCASE);
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<zip_uint64_t>(index);
}

// Whether the archive's directory keeps every entry within kXlsxMaxPartBytes
// and all of them together within kXlsxMaxBookBytes.
bool directoryWithinBounds(zip_t* archive) {
    // Reads only the sizes the directory claims; PartReader enforces the bounds again while
    // unpacking.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0) {
            continue;  // an entry that cannot be read is refused when it is needed
        }
        // Comparing against the remaining room instead of adding to total cannot overflow, since
        // total never exceeds kXlsxMaxBookBytes. With a bound of 100 and total 90, an entry of 20
        // fails because 20 > 10.
        if (stat.size > kXlsxMaxPartBytes || stat.size > kXlsxMaxBookBytes - total) {
            return false;
        }
        total += stat.size;
    }
    return true;
}

// Unpacks parts of an archive within the bounds, whatever its directory
// says: a part stops at its stated size (one byte more and it is refused),
// and all reads together, a part listed twice counted twice, stop at
// kXlsxMaxBookBytes.
class PartReader {
public:
    // Borrows the archive; the caller keeps it open for the reader's lifetime.
    explicit PartReader(zip_t* archive) : archive_(archive) {}

    zip_t* archive() const { return archive_; }
    bool tooLarge() const { return tooLarge_; }

    // Returns nullopt for a part that cannot be read, and also sets tooLarge_ when the part breaks
    // a bound. Only a complete read is charged against budget_.
    std::optional<std::string> entry(zip_uint64_t index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            return std::nullopt;
        }
        // budget_ is what remains of kXlsxMaxBookBytes after earlier reads, so the book-wide bound
        // holds across every part.
        if (stat.size > kXlsxMaxPartBytes || stat.size > budget_) {
            tooLarge_ = true;
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen_index(archive_, index, 0);
        if (file == nullptr) {
            return std::nullopt;
        }
        // Sized from the stated size; the loop fills it in place.
        std::string content(stat.size, '\0');
        zip_uint64_t done = 0;
        // zip_fread may return fewer bytes than asked, so reading repeats until the stated size is
        // reached or a read returns nothing.
        while (done < stat.size) {
            const zip_int64_t n = zip_fread(file, content.data() + done, stat.size - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<zip_uint64_t>(n);
        }
        // The end of the data is where libzip checks its checksum, and where
        // a part that unpacks to more than its directory says shows it.
        char beyond = 0;
        // The extra one-byte read happens only after a full read; -1 stands for a short read, so
        // it ends up as damaged below.
        const zip_int64_t more = done == stat.size ? zip_fread(file, &beyond, 1) : -1;
        zip_fclose(file);
        if (more > 0) {
            tooLarge_ = true;
            return std::nullopt;
        }
        // A negative result from the extra read is a read or checksum error.
        if (more != 0) {
            return std::nullopt;  // short or damaged
        }
        // Charged per read, so a part fetched twice costs twice.
        budget_ -= stat.size;
        return content;
    }

    // Looks the part up by name and reads it with the same bounds as entry.
    std::optional<std::string> part(const std::string& partName) {
        const auto index = locate(archive_, partName);
        return index ? entry(*index) : std::nullopt;
    }

private:
    zip_t* archive_;
    zip_uint64_t budget_ = kXlsxMaxBookBytes;
    bool tooLarge_ = false;
};

// Relationship types are matched by their tail so that the base of the type URI does not matter.
bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct Relationship {
    std::string id;
    std::string type;
    // Never has a leading slash, and ".." cannot climb above the package root.
    std::string partName;  // resolved against the source part's folder
};

// Resolves a relationship target: absolute ("/xl/workbook.xml") from the
// package root, otherwise relative to the folder of the source part.
std::string resolveTarget(const std::string& sourceFolder, std::string_view target) {
    // With folder "xl/" and target "../docProps/app.xml", the joined path "xl/../docProps/app.xml"
    // becomes the segments docProps and app.xml, giving "docProps/app.xml".
    std::string joined = !target.empty() && target.front() == '/'
                             ? std::string(target.substr(1))
                             : sourceFolder + std::string(target);
    std::vector<std::string> segments;
    std::size_t at = 0;
    // The <= makes the last segment count even without a trailing slash, and empty segments from
    // "//" or a trailing slash are dropped.
    while (at <= joined.size()) {
        // find gives npos on the last segment; clamping to the size ends the segment at the end of
        // the string.
        const auto slash = std::min(joined.find('/', at), joined.size());
        const std::string segment = joined.substr(at, slash - at);
        if (segment == "..") {
            // A ".." at the root is ignored, so the result stays inside the package.
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    std::string partName;
    for (const std::string& segment : segments) {
        partName += (partName.empty() ? "" : "/") + segment;
    }
    return partName;
}

// "xl/workbook.xml" gives "xl/", and a name without a slash gives "".
std::string folderOf(const std::string& partName) {
    const auto slash = partName.rfind('/');
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

// The relationships of `partName` ("" for the package), from its .rels part.
std::vector<Relationship> readRelationships(PartReader& parts, const std::string& partName) {
    const std::string folder = folderOf(partName);
    const std::string file = partName.substr(folder.size());
    // For the package ("") this reads "_rels/.rels"; for "xl/workbook.xml" it reads
    // "xl/_rels/workbook.xml.rels".
    const auto xml = parts.part(folder + "_rels/" + file + ".rels");
    std::vector<Relationship> relationships;
    pugi::xml_document document;
    // A missing or unparsable .rels part yields no relationships rather than a failure; the caller
    // decides what it needs.
    if (!xml || !document.load_buffer(xml->data(), xml->size())) {
        return relationships;
    }
    for (const pugi::xml_node node : document.document_element().children()) {
        // External targets point outside the package and have no part to read.
        if (xlsxLocalName(node.name()) != "Relationship" ||
            std::string_view(node.attribute("TargetMode").value()) == "External") {
            continue;
        }
        relationships.push_back({node.attribute("Id").value(), node.attribute("Type").value(),
                                 resolveTarget(folder, node.attribute("Target").value())});
    }
    return relationships;
}

// Returns the first match, as a pointer into `relationships`, valid only while that vector lives
// unchanged.
const Relationship* findByType(const std::vector<Relationship>& relationships,
                               std::string_view typeTail) {
    for (const Relationship& relationship : relationships) {
        if (endsWith(relationship.type, typeTail)) {
            return &relationship;
        }
    }
    return nullptr;
}

// The relationship id of a <sheet>: its r:id attribute, whatever the
// prefix of the relationships namespace is.
std::string_view sheetRelationshipId(const pugi::xml_node& sheet) {
    for (const pugi::xml_attribute attribute : sheet.attributes()) {
        const std::string_view name = attribute.name();
        // Requiring a prefix keeps an unprefixed attribute named id from being taken. The returned
        // view points into the document and lives as long as it.
        if (name.find(':') != std::string_view::npos && xlsxLocalName(attribute.name()) == "id") {
            return attribute.value();
        }
    }
    return {};
}

}  // namespace

// Everything one loaded book holds; load builds a new one, and a failed load leaves one that holds
// only loadError.
struct XlsxBook::Impl {
    struct SheetEntry {
        // package matches archive entries by this index to find edited worksheets.
        zip_uint64_t partIndex = 0;        // entry of the worksheet part in the archive
        std::unique_ptr<XlsxSheet> sheet;  // nullptr for a sheet that is not a worksheet
    };

    std::string bytes;  // the loaded file, which later saves copy unchanged parts from
    // With inode, identifies the loaded file so that save can refuse to overwrite it.
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<SheetEntry> sheets;
    // Set from the relationship even if the styles part then fails to parse; package only uses it
    // together with a non-null styles.
    std::optional<zip_uint64_t> stylesIndex;  // entry of the styles part
    std::unique_ptr<XlsxStyles> styles;
    bool loaded = false;
    // Only set on a failed load.
    XlsxLoadError loadError = XlsxLoadError::None;

    // Fills sheets, styles and stylesIndex from the archive; false means the data is not a
    // readable workbook.
    bool parse(PartReader& parts);
    std::optional<std::string> package() const;
};

bool XlsxBook::Impl::parse(PartReader& parts) {
    zip_t* archive = parts.archive();
    const auto packageRelationships = readRelationships(parts, "");
    const Relationship* office = findByType(packageRelationships, "/officeDocument");
    // Without an officeDocument relationship the usual workbook location is tried.
    const std::string workbookPart = office != nullptr ? office->partName : "xl/workbook.xml";
    const auto workbookXml = parts.part(workbookPart);
    pugi::xml_document workbook;
    if (!workbookXml || !workbook.load_buffer(workbookXml->data(), workbookXml->size()) ||
        xlsxLocalName(workbook.document_element().name()) != "workbook") {
        return false;
    }
    const auto relationships = readRelationships(parts, workbookPart);

    // One list shared by every sheet; it stays empty when the workbook has no shared strings part.
    auto sharedStrings = std::make_shared<std::vector<std::string>>();
    if (const Relationship* strings = findByType(relationships, "/sharedStrings")) {
        const auto xml = parts.part(strings->partName);
        auto items = xml ? parseSharedStrings(*xml) : std::nullopt;
        // A listed shared strings part that cannot be read fails the whole load, as cells
        // referring to it could not be read.
        if (!items) {
            return false;
        }
        *sharedStrings = std::move(*items);
    }

    // A styles part that is missing or unreadable does not fail the load; styles stays null and
    // the fill calls return false or nullopt.
    if (const Relationship* part = findByType(relationships, "/styles")) {
        stylesIndex = locate(archive, part->partName);
        const auto xml = stylesIndex ? parts.entry(*stylesIndex) : std::nullopt;
        styles = xml ? XlsxStyles::fromXml(*xml) : nullptr;
    }

    for (const pugi::xml_node list : workbook.document_element().children()) {
        if (xlsxLocalName(list.name()) != "sheets") {
            continue;
        }
        for (const pugi::xml_node node : list.children()) {
            if (xlsxLocalName(node.name()) != "sheet") {
                continue;
            }
            // A sheet whose relationship is not a worksheet still gets an entry with a null sheet,
            // so entry indices follow the workbook's sheet order.
            SheetEntry entry;
            const std::string_view id = sheetRelationshipId(node);
            for (const Relationship& relationship : relationships) {
                if (relationship.id != id || !endsWith(relationship.type, "/worksheet")) {
                    continue;
                }
                const auto index = locate(archive, relationship.partName);
                const auto xml = index ? parts.entry(*index) : std::nullopt;
                entry.sheet = xml ? XlsxSheet::fromXml(*xml, sharedStrings) : nullptr;
                if (!entry.sheet) {
                    return false;  // a worksheet the workbook lists but we cannot read
                }
                // index is set here, because a non-null sheet could only come from a located
                // entry.
                entry.partIndex = *index;
                break;
            }
            sheets.push_back(std::move(entry));
        }
    }
    return true;
}

// The saved package: every entry of the loaded archive in its order, edited
// worksheets as new XML and all other entries copied as stored.
std::optional<std::string> XlsxBook::Impl::package() const {
    // Reopens the kept bytes, so a save never depends on the file on disk.
    const Archive source = openArchive(bytes);
    MemoryZip target;
    if (!source || !target.ok()) {
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(source.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        const char* name = zip_get_name(source.get(), index, 0);
        // Any entry that cannot be named or stat'ed abandons the whole save.
        if (name == nullptr || zip_stat_index(source.get(), index, 0, &stat) != 0) {
            return std::nullopt;
        }
        // Names ending in "/" are directory entries and carry no data.
        if (endsWith(name, "/")) {
            if (zip_dir_add(target.archive(), name, ZIP_FL_ENC_UTF_8) < 0) {
                return std::nullopt;
            }
            continue;
        }
        std::optional<std::string> edited;
        // Only modified worksheets are regenerated; unchanged ones keep their stored bytes.
        for (const SheetEntry& entry : sheets) {
            if (entry.sheet && entry.partIndex == index && entry.sheet->modified()) {
                edited = entry.sheet->toXml();
            }
        }
        if (styles && styles->modified() && stylesIndex == index) {
            edited = styles->toXml();
        }
        if (!edited) {
            // Start 0 and length -1 take the whole entry from the source archive.
            if (!target.addSource(
                    name, zip_source_zip(target.archive(), source.get(), index, 0, 0, -1))) {
                return std::nullopt;
            }
            continue;
        }
        // A regenerated part keeps the source entry's modification time when that time is known.
        const auto added = target.add(name, std::move(*edited));
        if (!added || ((stat.valid & ZIP_STAT_MTIME) != 0 &&
                       zip_file_set_mtime(target.archive(), *added, stat.mtime, 0) != 0)) {
            return std::nullopt;
        }
    }
    // finish gives the whole new archive as bytes, or nullopt on failure.
    return target.finish();
}

XlsxBook::XlsxBook() : impl_(std::make_unique<Impl>()) {}
XlsxBook::~XlsxBook() = default;
// Moving leaves the source with a null impl_, which is why every accessor checks impl_.
XlsxBook::XlsxBook(XlsxBook&&) noexcept = default;
XlsxBook& XlsxBook::operator=(XlsxBook&&) noexcept = default;

bool XlsxBook::load(const std::string& path) {
    // Reset first, so a failed load never leaves the previous book behind.
    impl_ = std::make_unique<Impl>();
    // Each failure replaces impl_ with an empty Impl carrying only the error, so loaded() is false
    // afterwards.
    const auto fail = [this](XlsxLoadError error) {
        impl_ = std::make_unique<Impl>();
        impl_->loadError = error;
        return false;
    };
    struct stat info {};
    // Only regular files are accepted.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return fail(XlsxLoadError::Unreadable);
    }
    if (static_cast<std::uint64_t>(info.st_size) > kXlsxMaxBookBytes) {
        return fail(XlsxLoadError::TooLarge);  // stored parts take as much room packed
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(XlsxLoadError::Unreadable);
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return fail(XlsxLoadError::Unreadable);
    }
    // Built on the side and swapped in only when everything has succeeded.
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    impl->device = info.st_dev;
    impl->inode = info.st_ino;
    // The archive reads impl->bytes in place; those bytes stay put while parse runs.
    const Archive archive = openArchive(impl->bytes);
    if (!archive) {
        return fail(XlsxLoadError::NotAWorkbook);
    }
    // Refuses on what the directory claims before anything is unpacked.
    if (!directoryWithinBounds(archive.get())) {
        return fail(XlsxLoadError::TooLarge);
    }
    PartReader parts(archive.get());
    const bool parsed = impl->parse(parts);
    // Checked before `parsed`, so an oversized book reports TooLarge and not NotAWorkbook.
    if (parts.tooLarge()) {
        return fail(XlsxLoadError::TooLarge);  // even a part the book could do without
    }
    if (!parsed) {
        return fail(XlsxLoadError::NotAWorkbook);
    }
    impl->loaded = true;
    impl_ = std::move(impl);
    return true;
}

bool XlsxBook::loaded() const {
    return impl_ && impl_->loaded;
}

XlsxLoadError XlsxBook::loadError() const {
    return impl_ ? impl_->loadError : XlsxLoadError::None;
}

std::size_t XlsxBook::sheetCount() const {
    return impl_ ? impl_->sheets.size() : 0;
}

// Null for an out-of-range index and for a sheet that is not a worksheet.
XlsxSheet* XlsxBook::sheet(std::size_t index) {
    return impl_ && index < impl_->sheets.size() ? impl_->sheets[index].sheet.get() : nullptr;
}

const XlsxSheet* XlsxBook::sheet(std::size_t index) const {
    return impl_ && index < impl_->sheets.size() ? impl_->sheets[index].sheet.get() : nullptr;
}

// withSolidFill gives a style index that adds the fill to the cell's current style; the cell
// changes only when one is returned.
bool XlsxBook::setCellFill(XlsxSheet& sheet, int row, int column, std::uint32_t rgb) {
    if (!impl_ || !impl_->styles || cellAddress(row, column).empty()) {
        return false;  // and no format added for a cell that cannot exist
    }
    const auto style = impl_->styles->withSolidFill(sheet.style(row, column), rgb);
    return style && sheet.setStyle(row, column, *style);
}

std::optional<std::uint32_t> XlsxBook::cellFill(const XlsxSheet& sheet, int row, int column) const {
    if (!impl_ || !impl_->styles) {
        return std::nullopt;
    }
    // Reads the fill of the cell's style, or of the style a new cell there would get.
    return impl_->styles->solidFill(sheet.style(row, column));
}

const XlsxStyles* XlsxBook::styles() const {
    return impl_ ? impl_->styles.get() : nullptr;
}

// Writes only a book that loaded.
bool XlsxBook::save(const std::string& path) const {
    if (!loaded()) {
        return false;
    }
    struct stat existing {};
    // When the target path does not exist, stat fails and the save goes ahead.
    if (stat(path.c_str(), &existing) == 0 && existing.st_dev == impl_->device &&
        existing.st_ino == impl_->inode) {
        // Same device and inode means the path is the loaded file itself, even under another name,
        // and it is not overwritten.
        return false;
    }
    const auto content = impl_->package();
    return content && replaceFileAtomically(path, *content);
}

}  // namespace sundrel::platform
