/*
 * Opens a zip held in memory or mapped from a file, checks its directory against the size limits,
 * and then reads entries in bounded chunks. Both factories and twin() go through open(), which
 * fills m_entries and runs checkBounds(), so an archive handed to a caller has passed those
 * checks. Reading goes through EntryStream, whose underflow() holds the declared size against what
 * really inflates; readAll() builds on readChunks(), which drives such a stream. libzip works on
 * the given bytes without copying or freeing them, so they must stay in place.
 */
#include "bundle_archive.h"

#include "bundle_limits.h"
#include "core/errors.h"

#include <zip.h>

namespace tavrin {

namespace {

// One read granule: large enough that the per-call cost of libzip disappears.
constexpr qint64 kChunkBytes = 256 << 10;

} // namespace

std::unique_ptr<BundleArchive> BundleArchive::fromBytes(const QByteArray& bytes)
{
    std::unique_ptr<BundleArchive> archive(new BundleArchive());
    archive->open(bytes.constData(), bytes.size());
    return archive;
}

std::unique_ptr<BundleArchive> BundleArchive::fromFile(const QString& path)
{
    std::unique_ptr<BundleArchive> archive(new BundleArchive());
    archive->m_file = std::make_unique<QFile>(path);
    if (!archive->m_file->open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open %1: %2").arg(path, archive->m_file->errorString()));
    const qint64 size = archive->m_file->size();
    // An empty file is not mapped; it goes on as null with size 0, and open() reports it as not a
    // zip rather than as a read error.
    const uchar* data = size > 0 ? archive->m_file->map(0, size) : nullptr;
    if (size > 0 && !data)
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, archive->m_file->errorString()));
    archive->open(reinterpret_cast<const char*>(data), size);
    return archive;
}

std::unique_ptr<BundleArchive> BundleArchive::twin() const
{
    std::unique_ptr<BundleArchive> other(new BundleArchive());
    // The twin borrows the same bytes but holds no file, so an archive made by fromFile() must
    // outlive its twins.
    other->open(m_data, m_size);
    return other;
}

BundleArchive::~BundleArchive()
{
    // This body runs before m_file is destroyed, so the mapping is still there while libzip lets
    // go. m_zip stays null when open() threw early.
    if (m_zip)
        zip_discard(m_zip);
}

void BundleArchive::open(const char* data, qint64 size)
{
    // libzip reads zero bytes as an empty archive; no bundle is empty.
    if (size <= 0)
        throw FormatError(BundleLimits::kNotZipMessage);
    m_data = data;
    m_size = size;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, zip_uint64_t(size), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw FormatError(BundleLimits::kNotZipMessage);
    }
    // On success the archive owns the source; on failure it does not, hence the zip_source_free()
    // below.
    m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        throw FormatError(code == ZIP_ER_NOZIP || code == ZIP_ER_OPEN ? BundleLimits::kNotZipMessage
                                                                     : BundleLimits::kDamagedMessage);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0)
        throw FormatError(BundleLimits::kDamagedMessage);
    if (count > BundleLimits::kMaxEntries)
        throw FormatError(BundleLimits::kTooManyEntriesMessage);
    m_entries.reserve(size_t(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0)
            throw FormatError(BundleLimits::kDamagedMessage);
        const zip_uint64_t wanted = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        if ((st.valid & wanted) != wanted || !st.name)
            throw FormatError(BundleLimits::kDamagedMessage);
        // Compared while still unsigned: a huge value cast to qint64 first could turn negative and
        // pass.
        if (st.size > zip_uint64_t(BundleLimits::kMaxTotalBytes)
            || st.comp_size > zip_uint64_t(BundleLimits::kMaxTotalBytes))
            throw FormatError(BundleLimits::kTooLargeMessage);
        Entry e;
        e.name = QString::fromUtf8(st.name);
        e.index = zip_uint64_t(i);
        e.size = qint64(st.size);
        e.compressedSize = qint64(st.comp_size);
        e.isDirectory = e.name.endsWith(QLatin1Char('/'));
        m_entries.push_back(std::move(e));
    }
    checkBounds();
}

void BundleArchive::checkBounds() const
{
    qint64 total = 0;
    for (const Entry& e : m_entries) {
        // Each size was capped at kMaxTotalBytes in open(), so the sum reaches at most twice that
        // before the check stops it.
        total += e.size;
        if (total > BundleLimits::kMaxTotalBytes)
            throw FormatError(BundleLimits::kTooLargeMessage);
        if (e.size > BundleLimits::kMaxEntryBytes && e.name != QLatin1String("data.json"))
            throw FormatError(BundleLimits::kEntryTooLargeMessage);
    }
    if (const Entry* data = find(QStringLiteral("data.json")); data && data->size > BundleLimits::kMaxDataJsonBytes)
        throw FormatError(BundleLimits::kDataTooLargeMessage);
}

// Names are compared exactly, case included, and the first match wins. The pointer is valid as
// long as the archive.
const BundleArchive::Entry* BundleArchive::find(const QString& name) const
{
    for (const Entry& e : m_entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

zip_file* BundleArchive::openEntry(const Entry& entry)
{
    zip_file_t* f = zip_fopen_index(m_zip, entry.index, 0);
    if (!f)
        throw FormatError(BundleLimits::kDamagedMessage);
    return f;
}

void BundleArchive::readChunks(const Entry& entry, const std::function<void(const char*, qint64)>& sink)
{
    EntryStream stream(*this, entry);
    // sgetc() refills an empty get area through underflow() without consuming anything, so n is
    // one whole chunk, and skip() empties the area for the next round. With full reads, an entry
    // of 600 KiB arrives as 256, 256 and 88 KiB.
    while (stream.sgetc() != std::char_traits<char>::eof()) {
        // After a refill the whole chunk sits in the get area: hand it over at once.
        const qint64 n = stream.in_avail();
        sink(stream.chunk(), n);
        stream.skip(n);
    }
}

QByteArray BundleArchive::readAll(const Entry& entry, qint64 maxBytes)
{
    // Refused on the declared size, before any memory is reserved for it.
    if (entry.size > maxBytes)
        throw FormatError(BundleLimits::kTooLargeMessage);
    QByteArray out;
    out.reserve(entry.size);
    readChunks(entry, [&](const char* data, qint64 n) { out.append(data, n); });
    return out;
}

BundleArchive::EntryStream::EntryStream(BundleArchive& archive, const Entry& entry,
                                        std::function<void(qint64)> onChunk)
    : m_file(archive.openEntry(entry)), m_limit(entry.size), m_onChunk(std::move(onChunk))
{
    // A 10-byte entry gets a 10-byte buffer and a 1 MiB entry the full 256 KiB; the floor of 1
    // keeps the buffer from being empty for an empty entry.
    m_buffer.resize(size_t(std::min<qint64>(kChunkBytes, std::max<qint64>(entry.size, 1))));
}

BundleArchive::EntryStream::~EntryStream()
{
    zip_fclose(m_file);
}

BundleArchive::EntryStream::int_type BundleArchive::EntryStream::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // Never ask for more than the declared size: an entry that inflates beyond what its
    // header says is damaged (or hostile), and stops here.
    const qint64 left = m_limit - m_consumed;
    qint64 want = std::min<qint64>(qint64(m_buffer.size()), left);
    if (want <= 0) {
        // Declared size reached: anything more is refused.
        char probe;
        // Tests for anything but 0 because a negative result is an error too; libzip reports a
        // wrong checksum on such a read at the end.
        if (zip_fread(m_file, &probe, 1) != 0)
            throw FormatError(BundleLimits::kDamagedMessage);
        return traits_type::eof();
    }
    const zip_int64_t n = zip_fread(m_file, m_buffer.data(), zip_uint64_t(want));
    if (n < 0)
        throw FormatError(BundleLimits::kDamagedMessage);
    if (n == 0) {
        // Shorter than declared.
        throw FormatError(BundleLimits::kDamagedMessage);
    }
    m_consumed += n;
    setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + n);
    if (m_onChunk)
        m_onChunk(m_consumed);
    // to_int_type() maps a byte 0xFF to 255, not to -1, so it is not taken for the end of the
    // entry.
    return traits_type::to_int_type(*gptr());
}

} // namespace tavrin
