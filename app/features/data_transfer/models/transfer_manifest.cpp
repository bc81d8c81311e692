/*
 * Writes the JSON description of a bundle and reads it back. Writing builds an ordered tree, which
 * keeps the keys in wire order, and then dumps it as compact bytes. Reading refuses text that is
 * too large, too deeply nested or not a JSON object, while a single absent or mistyped field falls
 * back to a default through the small helpers.
 */
#include "transfer_manifest.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "features/data_transfer/services/bundle_limits.h"

#include <cmath>
#include <limits>

namespace tavrin {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A JSON number truncated toward zero and held inside the range of qint64.
std::optional<qint64> truncatedNumber(const json& v)
{
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (v.is_number_float()) {
        // Drops the fraction on either side of zero: 2.9 gives 2 and -2.9 gives -2.
        const double d = std::trunc(v.get<double>());
        if (!std::isfinite(d))
            return std::nullopt;
        // 9.2e18 lies just under the qint64 limit of about 9.223e18, so a value that passes this
        // test and the next converts without overflow, which C++ leaves undefined.
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return std::nullopt;
}

const json* member(const json& object, const char* key)
{
    // An absent key and an explicit null look the same to callers. The pointer refers into
    // `object` and is valid only as long as that object.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

QString textOr(const json& object, const char* key, const QString& fallback)
{
    // The type is tested first because get_ref throws on a mismatch; a number where text belongs
    // gives the fallback.
    const json* v = member(object, key);
    return v && v->is_string() ? QString::fromStdString(v->get_ref<const std::string&>()) : fallback;
}

qint64 countOf(const json& counts, const char* key)
{
    const json* v = member(counts, key);
    // An absent, null or non-numeric count is 0, so "12" in quotes counts as 0.
    return v ? truncatedNumber(*v).value_or(0) : 0;
}

} // namespace

ordered_json TransferManifest::toJson() const
{
    ordered_json counts = ordered_json::object();
    counts["products"] = products;
    counts["partners"] = partners;
    counts["rules"] = rules;
    counts["shifts"] = shifts;
    counts["sales"] = sales;
    counts["media"] = media;
    ordered_json j = ordered_json::object();
    j["formatVersion"] = formatVersion;
    j["appVersion"] = appVersion.toStdString();
    j["exportedAt"] = toIsoLocal(exportedAt).toStdString();
    j["sourceDevice"] = sourceDevice.toStdString();
    j["scope"] = scope.wire().toStdString();
    j["includesSettings"] = includesSettings;
    j["counts"] = std::move(counts);
    return j;
}

QByteArray TransferManifest::toJsonBytes() const
{
    // Texts that are not valid UTF-8 are written with replacement characters, never refused.
    const std::string text = toJson().dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

TransferManifest TransferManifest::fromJson(const json& j)
{
    if (!j.is_object())
        throw FormatError(BundleLimits::kManifestNotObjectMessage);
    TransferManifest m;
    const json* version = member(j, "formatVersion");
    const auto v = version ? truncatedNumber(*version) : std::nullopt;
    // Clamped before narrowing to int, so 5000000000 becomes 2147483647 instead of wrapping. An
    // absent or non-numeric version is taken as kFormatVersion.
    m.formatVersion = v ? int(std::clamp<qint64>(*v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
                        : kFormatVersion;
    m.appVersion = textOr(j, "appVersion", kDefaultAppVersion);
    const json* at = member(j, "exportedAt");
    std::optional<QDateTime> parsed;
    if (at && at->is_string())
        parsed = parseIsoLocal(QString::fromStdString(at->get_ref<const std::string&>()));
    // A missing or unreadable date becomes the current time, so two readings of the same undated
    // manifest can compare unequal.
    m.exportedAt = parsed ? *parsed : tavrin::now();
    m.sourceDevice = textOr(j, "sourceDevice", kDefaultSourceDevice);
    const json* scope = member(j, "scope");
    m.scope = TransferScope::fromWire(scope && scope->is_string()
                                          ? QString::fromStdString(scope->get_ref<const std::string&>())
                                          : QString());
    const json* settings = member(j, "includesSettings");
    // An absent flag reads as true, although a newly constructed manifest starts with false.
    m.includesSettings = settings && settings->is_boolean() ? settings->get<bool>() : true;
    const json* counts = member(j, "counts");
    // Without a counts object the six numbers keep their initial zeros.
    if (counts && counts->is_object()) {
        m.products = countOf(*counts, "products");
        m.partners = countOf(*counts, "partners");
        m.rules = countOf(*counts, "rules");
        m.shifts = countOf(*counts, "shifts");
        m.sales = countOf(*counts, "sales");
        m.media = countOf(*counts, "media");
    }
    return m;
}

TransferManifest TransferManifest::fromJsonBytes(const QByteArray& text)
{
    // Tested before parsing, so no tree is built for an oversized text.
    if (text.size() > BundleLimits::kMaxManifestBytes)
        throw FormatError(BundleLimits::kManifestTooLargeMessage);
    // The depth is bounded so a hostile manifest of nested brackets costs nothing.
    const json::parser_callback_t depthGuard = [](int depth, json::parse_event_t, json&) {
        if (depth > BundleLimits::kMaxManifestDepth)
            throw FormatError(BundleLimits::kManifestNotObjectMessage);
        // Returning false would make the parser discard the value.
        return true;
    };
    json j;
    try {
        j = json::parse(text.constData(), text.constData() + text.size(), depthGuard);
    } catch (const json::exception&) {
        // Turns the parser's own exception into the FormatError that the other refusals use.
        throw FormatError(BundleLimits::kManifestUnreadableMessage);
    }
    return fromJson(j);
}

} // namespace tavrin
