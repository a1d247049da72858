/*
 * Turns option text into the inputs of synthetic tracks, reusing pairs so that the comma, colon
 * and number checks and their messages are shared, and then adds each value's own rule.
 */
#include "options/option_text.h"

#include <cstdlib>

namespace sundrel::options {
std::vector<synth::Corrugation> corrugations(const std::string& text, const std::string& option) {
    std::vector<synth::Corrugation> result;
    for (const auto& [wavelength, amplitude] : pairs(text, option)) {
        // The negated test refuses 0 and every negative wavelength.
        if (!(wavelength > 0)) {
            throw OptionError(option + ": wavelengths must be positive");
        }
        result.push_back({wavelength, amplitude});
    }
    return result;
}

std::array<synth::SensorCalibration, 8> calibration(const std::string& text,
                                                    const std::string& option) {
    const auto given = pairs(text, option);
    std::array<synth::SensorCalibration, 8> result{};
    // The count is checked before any slope, so a list of the wrong length is reported as such
    // even when it also holds a slope of 0.
    if (given.size() != result.size()) {
        throw OptionError(option + " takes eight slope:intercept pairs");
    }
    for (std::size_t k = 0; k < given.size(); ++k) {
        if (given[k].first == 0) {
            throw OptionError(option + ": a slope must not be 0");
        }
        result[k] = {given[k].first, given[k].second};
    }
    return result;
}

}  // namespace sundrel::options
