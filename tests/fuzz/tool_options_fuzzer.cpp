// A tool's command line: the input split at NUL bytes into arguments, walked
// with the one argument cursor, each option's value read as the tools read
// it (--from/--to numbers, --limits, --jobs, lists, pairs, corrugations,
// calibration, whole counts). A value is either taken within its range or
// refused with an OptionError naming the option; nothing else may happen.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "options/argument_cursor.h"
#include "options/option_text.h"

namespace {

using sundrel::fuzz::check;
namespace options = sundrel::options;

// An empty vector counts as finite.
bool finite(const std::vector<double>& values) {
    for (const double value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// Counts comma-separated items: the empty text is one item and "1,,2" is three, so a list reader
// must refuse an empty item rather than drop it.
std::size_t itemCount(const std::string& text) {
    std::size_t commas = 0;
    for (const char c : text) {
        commas += c == ',' ? 1 : 0;
    }
    return commas + 1;
}

// Reads the value of `option` as the tools do and checks what came back.
void readValue(const std::string& option, options::ArgumentCursor& args) {
    // These four options each take one number, which must be finite, or the reader must refuse it.
    if (option == "--from" || option == "--to" || option == "--length" || option == "--seconds") {
        check(std::isfinite(options::number(args.value(option), option)), "a number is finite");
    } else if (option == "--jobs") {
        const std::size_t jobs = options::count(args.value(option), option);
        check(jobs >= 1 && jobs <= 999999, "a count lies in 1..999999");
    } else if (option == "--limits") {
        // The limits are copied into a vector through their begin and end, so finite can check
        // them whatever container limits returns.
        const auto limits = options::limits(args.value(option), option);
        check(finite({limits.begin(), limits.end()}), "limits are finite");
    } else if (option == "--targets") {
        const std::string& text = args.value(option);
        const auto values = options::numbers(text, option);
        // For example "1,2" has one comma, so two values must come back, or an OptionError.
        check(values.size() == itemCount(text) && finite(values), "a list has every item");
    } else if (option == "--silence-at") {
        const std::string& text = args.value(option);
        const auto pairs = options::pairs(text, option);
        check(pairs.size() == itemCount(text), "a pair list has every item");
        for (const auto& [a, b] : pairs) {
            check(std::isfinite(a) && std::isfinite(b), "pairs are finite");
        }
    } else if (option == "--left" || option == "--right") {
        for (const auto& corrugation : options::corrugations(args.value(option), option)) {
            check(corrugation.wavelengthMm > 0 && std::isfinite(corrugation.wavelengthMm),
                  "a wavelength is positive");
        }
    } else if (option == "--calibration") {
        for (const auto& sensor : options::calibration(args.value(option), option)) {
            check(sensor.slope != 0 && std::isfinite(sensor.slope), "a slope is not 0");
        }
    } else if (option == "--spikes") {
        // With the cap set to the largest int, any value the reader accepts must fit an int.
        const auto spikes =
            options::wholeNumber(args.value(option), option, std::numeric_limits<int>::max());
        check(spikes <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()),
              "a count fits its integer");
    } else if (option == "--seed") {
        // The cap passed here allows every uint64, so only the reader's own largest whole number
        // can keep the seed a whole double.
        const auto seed = options::wholeNumber(args.value(option), option, ~std::uint64_t{0});
        check(seed <= options::kLargestWholeNumber, "a count is a whole double");
    } else if (option == "--") {
        args.rest();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The list starts with one empty argument, and each NUL opens another: "--jobs\0004" gives
    // "--jobs" and "4", and n NULs give n + 1 arguments.
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    options::ArgumentCursor args(std::move(arguments));
    // Words that are no known option fall through readValue and are only stepped past.
    while (!args.done()) {
        const std::string option = args.next();
        // Only an OptionError is caught; any other exception escapes, and libFuzzer reports it as
        // a crash.
        try {
            readValue(option, args);
        } catch (const options::OptionError& error) {
            // rfind at position 0 tests that the message begins with the option, e.g. an error for
            // --jobs must start with "--jobs".
            check(std::string(error.what()).rfind(option, 0) == 0, "an error names the option");
        }
    }
    return 0;
}
