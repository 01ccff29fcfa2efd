// Build step: makes the program's shared folder from the seed files.
//
//   shipped_tree <seed folder> <tree folder> [<stamp file>]
//
// Exits 0 with the tree made (and the stamp written), or 1 with the reason on
// the error output, naming the seed file and row at fault.

#include "ShippedTree.h"

#include <QGuiApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

// The stores write a line per merged row to the message output; only the
// last warnings are kept, to show with a failure.
QStringList &recentWarnings()
{
    static QStringList lines;
    return lines;
}

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    QStringList &lines = recentWarnings();
    lines << message;
    if (lines.size() > 10)
        lines.removeFirst();
}

void print(FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
}

} // namespace

int main(int argc, char **argv)
{
    // The pictures are drawn with the system's fonts, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(keepWarnings);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        qInstallMessageHandler(nullptr);
        print(stderr, QStringLiteral("usage: shipped_tree <seed folder> <tree folder> [<stamp file>]"));
        return 2;
    }

    ShippedTree tree(args.at(1), args.at(2));
    const bool built = tree.build();
    qInstallMessageHandler(nullptr);
    if (!built) {
        for (const QString &line : recentWarnings())
            print(stderr, line);
        print(stderr, QStringLiteral("shipped_tree: %1").arg(tree.error()));
        return 1;
    }
    for (const QString &note : tree.notes())
        print(stdout, QStringLiteral("shipped_tree: %1").arg(note));

    if (args.size() == 4) {
        QFile stamp(args.at(3));
        if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            print(stderr, QStringLiteral("shipped_tree: cannot write %1").arg(args.at(3)));
            return 1;
        }
        stamp.write("made\n");
    }
    return 0;
}
