#pragma once

#include <QString>
#include <QtGlobal>

namespace tavrin {

// Every bound a bundle from another device must stay within, and the texts of its rejections.
// A busy shop's year (100,000 products, 110,000 sales, 380,000 lines, 2,000 pictures) makes
// a data.json of about 150 MB and a bundle of about 300 MB; the bounds sit far above that.
struct BundleLimits {
    // Entries in the archive (pictures plus the two JSON files).
    static constexpr qint64 kMaxEntries = 200'000;
    // Sum of the uncompressed sizes of all entries.
    static constexpr qint64 kMaxTotalBytes = qint64(8) << 30;
    // Uncompressed size of data.json.
    static constexpr qint64 kMaxDataJsonBytes = qint64(3) << 30;
    // Uncompressed size of manifest.json (a few hundred bytes in practice).
    static constexpr qint64 kMaxManifestBytes = 64 << 10;
    // Nesting allowed inside manifest.json and inside a row of data.json.
    static constexpr int kMaxManifestDepth = 8;
    static constexpr int kMaxRowDepth = 32;
    // Uncompressed size of any other entry (a picture). A shop's pictures are a few MB; even
    // an uncompressed poster-sized bitmap stays far below. The export refuses a larger file,
    // so every bundle the program writes can be read back. How well an entry compresses says
    // nothing about it (a white bitmap deflates a thousandfold): the sizes bound the cost, and
    // the reader stops at the size an entry declares.
    static constexpr qint64 kMaxEntryBytes = qint64(1) << 30;
    // Length of a received picture's file name, in UTF-16 units.
    static constexpr int kMaxMediaNameLength = 200;
    // Pictures of a merge in progress are written under this prefix in the media folder.
    static inline const QString kStagingPrefix = QStringLiteral(".incoming-");

    static inline const QString kInvalidPrefix = QStringLiteral("Invalid .tvrn file: ");
    static inline const QString kMissingManifestMessage =
        QStringLiteral("Invalid .tvrn file: missing manifest.json.");
    static inline const QString kMissingDataMessage = QStringLiteral("Invalid .tvrn file: missing data.json.");
    static inline const QString kManifestNotObjectMessage =
        QStringLiteral("Invalid .tvrn file: manifest.json is not a JSON object.");
    static inline const QString kManifestUnreadableMessage =
        QStringLiteral("Invalid .tvrn file: manifest.json is not valid JSON.");
    static inline const QString kManifestTooLargeMessage =
        QStringLiteral("Invalid .tvrn file: manifest.json is too large.");
    static inline const QString kDataNotObjectMessage =
        QStringLiteral("Invalid .tvrn file: data.json is not a JSON object.");
    static inline const QString kDataUnreadableMessage =
        QStringLiteral("Invalid .tvrn file: data.json is not valid JSON.");
    static inline const QString kDataTooDeepMessage =
        QStringLiteral("Invalid .tvrn file: data.json is nested too deeply.");
    static inline const QString kTooManyEntriesMessage =
        QStringLiteral("Invalid .tvrn file: it holds too many files.");
    static inline const QString kTooLargeMessage =
        QStringLiteral("Invalid .tvrn file: it unpacks to more data than any shop holds.");
    static inline const QString kDataTooLargeMessage =
        QStringLiteral("Invalid .tvrn file: data.json is larger than any shop's data.");
    static inline const QString kEntryTooLargeMessage =
        QStringLiteral("Invalid .tvrn file: a picture inside is larger than any real picture.");
    static inline const QString kDamagedMessage =
        QStringLiteral("Invalid .tvrn file: the archive is damaged.");
    static inline const QString kNotZipMessage =
        QStringLiteral("Invalid .tvrn file: it is not a zip archive.");
};

} // namespace tavrin
