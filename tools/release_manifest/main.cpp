// Writes latest.json for the update server from a built installer:
//   tavrin-release-manifest --version 1.2.0 --build 7 --base-url https://host/downloads/tavrin
//                           [--notes TEXT] [-o latest.json] INSTALLER
#include "core/errors.h"
#include "core/services/release_manifest.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Turns the command line into a release manifest: it parses the options, refuses incomplete or
// malformed input, has the manifest built from the installer and sends the JSON to a file or to
// standard output. The exit code is 0 on success, 1 when building or writing fails and 2 for wrong
// usage. Error messages go to standard error, so they never mix with JSON on standard output.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the release manifest (latest.json) for an installer."));
    parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Release version."), QStringLiteral("X.Y.Z"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("Build number."), QStringLiteral("N"));
    const QCommandLineOption baseUrl(QStringLiteral("base-url"), QStringLiteral("https address of the folder holding the installer."), QStringLiteral("URL"));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("Release notes."), QStringLiteral("TEXT"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Output file (default: standard output)."), QStringLiteral("FILE"));
    parser.addOptions({version, build, baseUrl, notes, output});
    parser.addPositionalArgument(QStringLiteral("installer"), QStringLiteral("The installer file."));
    // Ends the program itself for --help and for unknown options. Missing options get through,
    // which is why the values are checked below.
    parser.process(app);

    bool buildOk = false;
    // An absent or non-numeric value such as "7a" gives 0 and clears buildOk, so the flag tells it
    // from a real 0.
    const int buildNumber = parser.value(build).toInt(&buildOk);
    if (parser.positionalArguments().size() != 1 || parser.value(version).isEmpty() || !buildOk
        || !parser.value(baseUrl).startsWith(QLatin1String("https://"))) {
        std::fprintf(stderr, "Usage: tavrin-release-manifest --version X.Y.Z --build N --base-url https://... [--notes TEXT] [-o FILE] INSTALLER\n");
        return 2;
    }
    try {
        const auto manifest = tavrin::ReleaseManifest::forInstaller(
            parser.value(version), buildNumber, parser.value(notes), parser.positionalArguments().first(),
            parser.value(baseUrl));
        const QByteArray json = manifest.toJson();
        if (!parser.isSet(output)) {
            std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
            return 0;
        }
        QFile file(parser.value(output));
        // The write is only tried once the file is open; Truncate keeps the tail of a longer old
        // manifest from surviving behind the new JSON.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size()) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(parser.value(output)));
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(tavrin::errorText(e)));
        return 1;
    }
}
