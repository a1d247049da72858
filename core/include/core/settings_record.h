#pragma once

#include <cstddef>
#include <cstdint>

#include "assessment/band_acceptance.h"
#include "kestova/kestova.h"
#include "recording/raw_file_header.h"

namespace sundrel::core {

// A text is at most 254 GBK bytes, as config.ini and the raw file headers
// hold it. Here it is UTF-8, up to three bytes for each GBK byte (a GBK
// character of two bytes is at most three in UTF-8, an undecodable byte
// becomes U+FFFD), and a NUL.
inline constexpr std::size_t kSettingsTextGbkBytes = 254;
inline constexpr std::size_t kSettingsTextSize = 3 * kSettingsTextGbkBytes + 1;

// Every lasting setting of the program, in declared order, packed. It lives
// only in memory: files hold its values by key (config.ini) or in their own
// fixed fields (the raw file header). Texts are UTF-8 inside the program (GBK
// in config.ini), cut to 254 GBK bytes on a character boundary.
#pragma pack(push, 1)
struct SettingsRecord {
    std::int32_t nPortLeft;                   // n of COMn of the left sensor box
    std::int32_t nPortRight;                  // n of COMn of the right sensor box
    std::int32_t nBaud;                       // 9600, 19200, 38400 or 115200, both ports
    char chParity;                            // 'O', 'E' or 'N'
    std::int32_t nDatabits;                   // 5..8
    std::int32_t nStopbits;                   // 1 or 2
    std::int32_t nCollectionCommand;          // encoder pulses per frame
    std::int32_t nDataBytesTrigger;           // acquisition batch size, bytes
    std::int32_t nColor;                      // look id, 205..219
    double dEncoder;                          // metres per frame, > 0
    recording::EddyCalibration leftEddy[4];   // dLeftEddy{1..4}Slope/Intercept
    recording::EddyCalibration rightEddy[4];  // dRightEddy{1..4}Slope/Intercept
    char chFilePath[kSettingsTextSize];       // storage folder of raw data files
    char chLineName[kSettingsTextSize];       // line name
    char chStaffName[kSettingsTextSize];      // operating staff
    char chDepartment[kSettingsTextSize];     // operating department
    std::int32_t nSerialReserveData;          // frames in the real-time display window
    double dYmin;                             // mm, value axis of the analysis charts
    double dYmax;                             // mm
    double dXmin;                             // m, initial distance axis
    double dXmax;                             // m
    std::int32_t nEncoder;                    // encoder pulses per wheel revolution
    double dWheelDia;                         // mm
    double dThLine1;                          // mm peak-to-peak, green threshold lines
    double dThLine2;                          // mm peak-to-peak, red threshold lines
    double dTh30_100;                         // mm peak-to-peak limit of each band
    double dTh100_300;
    double dTh300_1000;
    double dTh1000_3000;
    double dAccWindow30_100;  // mm, acceptance window of each band
    double dAccWindow100_300;
    double dAccWindow300_1000;
    double dAccWindow1000_3000;
    double dAccLimit30_100;  // mm, window peak-to-peak limit; 0: not judged
    double dAccLimit100_300;
    double dAccLimit300_1000;
    double dAccLimit1000_3000;
    double dAccAllowedShare;  // percent of the length the windows may exceed
    // Where analysed runs are kept: empty for the SQLite file in the storage
    // folder, else "postgresql://user:password@host:port/database" or
    // "sqlite:///path/file".
    char chLibrary[kSettingsTextSize];
    // Where each box has sensor 3# along the rail, mm (1# at -696, 2# at
    // -132, 4# at 104): measured from the recordings and kept; NaN until then.
    double dLeftSensor3Offset;
    double dRightSensor3Offset;
    // What the acceptance judges its windows by (assessment::WindowStatistic:
    // 0 the range, 1 the mean valley depth, 2 the RMS) and the preset the
    // settings came from (assessment::AcceptancePreset: 0 the shipped table,
    // 1 window range, 2 RMS, 3 the crew's own).
    std::int32_t nAccStatistic;
    std::int32_t nAccPreset;
};
#pragma pack(pop)

// dEncoder and the sixteen calibration doubles are one block, carried as such
// into every raw data file header.
static_assert(offsetof(SettingsRecord, chFilePath) - offsetof(SettingsRecord, dEncoder) ==
              sizeof(recording::EncoderCalibration));

// The acceptance settings of a config.ini that has none of its own
// (windows and limits in mm per band, 30-100 ... 1000-3000 mm; the last band
// is reported, not judged, until a limit is set).
inline constexpr auto kDefaultAcceptanceWindowMm = assessment::kDefaultWindowMm;
inline constexpr auto kDefaultAcceptanceLimitMm = assessment::kDefaultLimitMm;
inline constexpr double kDefaultAcceptanceAllowedShare = assessment::kDefaultAllowedSharePercent;
// What the acceptance settings may hold, wherever they are typed: windows
// in mm, limits in mm (0: not judged), the allowed share in percent.
struct SettingRange {
    double min;
    double max;
};
inline constexpr SettingRange kAcceptanceWindowRangeMm = {assessment::kWindowRangeMm.min,
                                                          assessment::kWindowRangeMm.max};
inline constexpr SettingRange kAcceptanceLimitRangeMm = {assessment::kLimitRangeMm.min,
                                                         assessment::kLimitRangeMm.max};
inline constexpr SettingRange kAcceptanceShareRange = {assessment::kAllowedShareRangePercent.min,
                                                       assessment::kAllowedShareRangePercent.max};
inline constexpr SettingRange kAcceptanceStatisticRange = {0, 2};
inline constexpr SettingRange kAcceptancePresetRange = {0, 3};
// 3# sits between 1# and 4#, at least a millimetre from each.
inline constexpr SettingRange kSensor3OffsetRangeMm = {KESTOVA_SENSOR1_OFFSET_MM + 1,
                                                       KESTOVA_SENSOR4_OFFSET_MM - 1};

// The block of the settings that every run's headers carry.
recording::EncoderCalibration encoderCalibrationOf(const SettingsRecord& settings);

}  // namespace sundrel::core
