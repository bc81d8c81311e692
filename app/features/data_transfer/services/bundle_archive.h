#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <streambuf>
#include <vector>

struct zip;
struct zip_file;

namespace tavrin {

// A .tvrn archive opened for reading, from bytes held by the caller or from a mapped file.
// Opening checks the bounds of BundleLimits before any entry is read.
class BundleArchive {
public:
    struct Entry {
        QString name;
        quint64 index = 0;
        qint64 size = 0;           // uncompressed, as declared
        qint64 compressedSize = 0; // as declared
        bool isDirectory = false;
    };

    // `bytes` must outlive the archive. Throws FormatError for anything that is not a zip
    // within the bounds.
    static std::unique_ptr<BundleArchive> fromBytes(const QByteArray& bytes);
    static std::unique_ptr<BundleArchive> fromFile(const QString& path);
    ~BundleArchive();

    // A second reader over the same bytes, for another thread (one reader is not thread-safe).
    std::unique_ptr<BundleArchive> twin() const;

    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(const QString& name) const;

    // The whole entry, at most `maxBytes` (more is a FormatError).
    QByteArray readAll(const Entry& entry, qint64 maxBytes);
    // Calls `sink` with the entry's bytes chunk by chunk; never more than the declared size.
    void readChunks(const Entry& entry, const std::function<void(const char*, qint64)>& sink);

    // A stream over one entry for a streaming parser. Reading past the declared size or a
    // damaged entry throws FormatError from underflow(); `onChunk(consumed)` is called after
    // each refill (progress and cancel).
    class EntryStream : public std::streambuf {
    public:
        EntryStream(BundleArchive& archive, const Entry& entry, std::function<void(qint64)> onChunk = {});
        ~EntryStream() override;
        qint64 consumed() const { return m_consumed; }
        const char* chunk() const { return gptr(); }
        void skip(qint64 n) { gbump(int(n)); }

    protected:
        int_type underflow() override;

    private:
        zip_file* m_file = nullptr;
        qint64 m_limit = 0;
        qint64 m_consumed = 0;
        std::vector<char> m_buffer;
        std::function<void(qint64)> m_onChunk;
    };

private:
    BundleArchive() = default;
    void open(const char* data, qint64 size);
    void checkBounds() const;
    zip_file* openEntry(const Entry& entry);

    zip* m_zip = nullptr;
    const char* m_data = nullptr;
    qint64 m_size = 0;
    std::unique_ptr<QFile> m_file; // mapped file behind fromFile
    std::vector<Entry> m_entries;
};

} // namespace tavrin
