#pragma once

#include <array>
#include <string>
#include <vector>

#include "synth/recording_synth.h"

#include "options/argument_cursor.h"

// Values of the options of the tools that make synthetic tracks; errors as
// in argument_cursor.h.
namespace sundrel::options {

// Corrugations as wavelength mm : amplitude mm pairs; wavelengths > 0.
std::vector<synth::Corrugation> corrugations(const std::string& text, const std::string& option);

// Eight slope:intercept pairs, sensors 1# to 4# of the left box then of the
// right box; slopes (mm per count) must not be 0.
std::array<synth::SensorCalibration, 8> calibration(const std::string& text,
                                                    const std::string& option);

}  // namespace sundrel::options
