/*
 * Turns the program's arguments into a CommandLine: at most one recording path, plus screenshot
 * options that each take the next argument as their value. parseCommandLine walks the list once
 * and stops at the first problem, leaving a message in error, and on any error resets every
 * option, so a caller gets either a full set of checked values or none. commandLineUsage is the
 * text printed after that message.
 */
#include "app/command_line.h"

#include <cmath>

#include "analysis/ui/analyse_dlg.h"
#include "core/look_table.h"

namespace sundrel::app {
namespace {

// "FROM,TO": two finite numbers, FROM below TO.
bool parseRange(const QString& text, CommandLine& options) {
    // "10,20" splits into two parts, while "10" or "10,20,30" fails here.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) {
        return false;
    }
    bool fromOk = false;
    bool toOk = false;
    // Each side is trimmed first, so " 10 , 20 " is accepted as 10 and 20.
    const double from = parts[0].trimmed().toDouble(&fromOk);
    const double to = parts[1].trimmed().toDouble(&toOk);
    // The range must be finite and increasing: "5,3", "3,3" and "1,inf" are all rejected.
    if (!fromOk || !toOk || !std::isfinite(from) || !std::isfinite(to) || !(from < to)) {
        return false;
    }
    // Written only once both ends have passed, so a rejected range leaves the options untouched.
    options.rangeFrom = from;
    options.rangeTo = to;
    return true;
}

}  // namespace

const char* commandLineUsage() {
    return "usage: sundrel [FILE.raw] [--screenshot FILE [--activity 0|1|2] [--look ID]\n"
           "               [--tab A|C|D|E|F|G|H|I|J|K|L|M] [--range FROM,TO]]\n";
}

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    ParsedCommandLine parsed;
    CommandLine& options = parsed.options;
    // The loop also ends as soon as an error has been set.
    for (qsizetype i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        const QString& arg = arguments[i];
        // This is checked before the name: any "--" argument in last place, known or not, is
        // reported as needing a value.
        if (arg.startsWith(QLatin1String("--")) && i + 1 >= arguments.size()) {
            parsed.error = QStringLiteral("%1 needs a value").arg(arg);
            break;
        }
        bool ok = true;
        if (arg == QLatin1String("--screenshot")) {
            options.screenshot = arguments[++i];
            ok = !options.screenshot.isEmpty();
        } else if (arg == QLatin1String("--activity")) {
            // toInt clears ok for text that is not a number; the range check then keeps only 0, 1
            // and 2.
            options.activity = arguments[++i].toInt(&ok);
            ok = ok && options.activity >= 0 && options.activity <= 2;
        } else if (arg == QLatin1String("--look")) {
            options.look = arguments[++i].toInt(&ok);
            ok =
                ok && options.look >= core::kLookWindows2000 && options.look <= core::kLookWindows7;
        } else if (arg == QLatin1String("--tab")) {
            const QString letter = arguments[++i];
            // Only a single character from the analysis tab letters passes, so "AB" or "B" is
            // rejected.
            ok = letter.size() == 1 && analysis::analysisTabLetters().contains(letter.front());
            options.tab = letter.front();
        } else if (arg == QLatin1String("--range")) {
            ok = parseRange(arguments[++i], options);
        } else if (!arg.startsWith(QLatin1String("--")) && options.recording.isEmpty()) {
            options.recording = arg;
            continue;
        } else {
            parsed.error = QStringLiteral("unknown argument %1").arg(arg);
            break;
        }
        if (!ok) {
            // By now i has been advanced to the value, so the message quotes the option and what
            // followed it.
            parsed.error = QStringLiteral("bad value for %1: '%2'").arg(arg, arguments[i]);
        }
    }
    if (!parsed.error.isEmpty()) {
        parsed.options = {};
    }
    return parsed;
}

}  // namespace sundrel::app
