/*
 * Checks SettingsFile and the loadSettings/saveSettings wrappers, which read an INI file of
 * sections such as PORT_INFO, DEFAULT_PARA, CALIBRATION_PARA and ACCEPTANCE_PARA into a
 * SettingsRecord and write it back. The fixture gives each test its own config.ini in a scratch
 * folder and reads and writes it as raw bytes, so expected text can be compared exactly, GBK bytes
 * included. A load reports a missing file or a zero port as a configuration error but still reads
 * the rest. A number it cannot take, or one out of range, is listed by key in problems() and
 * leaves the default in place. A save writes only keys the file held or the program changed, keeps
 * hand-written lines and bad texts, and replaces the file once. The last tests cover the profile
 * helpers' number parsing and copying the encoder and calibration block into a raw file header.
 */
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "test_support/file_replacements.h"
#include "test_support/scratch_folder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/profile_helpers.h"
#include "platform/gbk_text.h"

namespace sundrel::core {
namespace {

namespace fs = std::filesystem;
using recording::StatusCode;

class SettingsFileTest : public ::testing::Test {
protected:
    // Runs after the members are built, so folder_ already holds the scratch folder's path.
    void SetUp() override { path_ = (folder_ / "config.ini").string(); }

    void writeFile(const std::string& content) {
        // Binary mode keeps "\n" as one byte and passes GBK bytes through untouched, so readFile
        // can be compared with literal text.
        std::ofstream(path_, std::ios::binary) << content;
    }
    std::string readFile() {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Fills most fields with distinct values. dEncoder has seven decimals and dTh30_100 has eight
    // so that the round trip shows the six-decimal rounding. The texts are UTF-8 here and are
    // written to the file as GBK.
    static SettingsRecord sample() {
        SettingsRecord s{};
        s.nPortLeft = 3;
        s.nPortRight = 12;
        s.nBaud = 115200;
        s.chParity = 'E';
        s.nDatabits = 8;
        s.nStopbits = 1;
        s.nCollectionCommand = 85;
        s.nColor = 215;
        s.dEncoder = 0.0200124;
        for (int k = 0; k < 4; ++k) {
            // Slopes and intercepts grow with k: right eddy 4 is slope −0.000099 × 4 = −0.000396
            // and intercept −0.5 × 3 = −1.5.
            s.leftEddy[k] = {0.000101 * (k + 1), 0.25 * k};
            s.rightEddy[k] = {-0.000099 * (k + 1), -0.5 * k};
        }
        std::strcpy(s.chFilePath, "/data/runs");
        std::strcpy(s.chLineName, "京沪线下行");
        std::strcpy(s.chStaffName, "张三");
        std::strcpy(s.chDepartment, "北京工务段");
        s.dTh30_100 = 0.12345678;
        s.dTh100_300 = 0.2;
        s.dTh300_1000 = 0.3;
        s.dTh1000_3000 = 1.0;
        s.nEncoder = 2000;
        s.dWheelDia = 150.5;
        return s;
    }

    sundrel::testing::ScratchFolder scratch_;
    fs::path folder_ = scratch_.path();
    std::string path_;
};

TEST_F(SettingsFileTest, NoFileIsAConfigurationErrorThatChangesNothing) {
    SettingsRecord settings = sample();
    EXPECT_EQ(loadSettings(settings, path_), StatusCode::ConfigurationFileError);
    // A fresh sample() compared byte for byte shows the failed load touched no field.
    EXPECT_EQ(
        std::memcmp(&settings, &static_cast<const SettingsRecord&>(sample()), sizeof settings), 0);
}

// A crew's file with a broken port line: the error is reported, but the
// calibration, thresholds and wheel are read, and a save keeps them.
TEST_F(SettingsFileTest, AZeroLeftPortIsAnErrorThatKeepsEverythingElse) {
    const std::string broken =
        "[PORT_INFO]\nnPortLeft=0\nnBaud=9600\n"
        "[DEFAULT_PARA]\ndTh30_100=0.2\ndWheelDia=150\n"
        "[CALIBRATION_PARA]\ndLeftEddy1Slope=0.0123\n";
    writeFile(broken);
    SettingsFile file(path_);
    SettingsRecord settings{};
    // nPortLeft=0 makes the load an error, yet the other keys are still read.
    EXPECT_EQ(file.load(settings), StatusCode::ConfigurationFileError);
    EXPECT_EQ(std::int32_t{settings.nBaud}, 9600);
    EXPECT_EQ(double{settings.dTh30_100}, 0.2);
    EXPECT_EQ(double{settings.dWheelDia}, 150.0);
    EXPECT_EQ(double{settings.leftEddy[0].slope}, 0.0123);
    // Both ports fall back to their defaults, even though the file never held nPortRight.
    EXPECT_EQ(std::int32_t{settings.nPortLeft}, kDefaultPortLeft);
    EXPECT_EQ(std::int32_t{settings.nPortRight}, kDefaultPortRight);

    sundrel::testing::FileReplacements replacements(path_);
    ASSERT_TRUE(file.save(settings));
    // FileReplacements counts how many times the path is replaced, so a save that wrote in several
    // steps would show here.
    EXPECT_EQ(replacements.count(), 1);  // one save, one replacement of the file
    // The fallback ports are written as 1 and 2. nPortRight, missing from the file, is added at
    // the end of its section, and the doubles come back with six decimals.
    EXPECT_EQ(readFile(),
              "[PORT_INFO]\nnPortLeft=1\nnBaud=9600\nnPortRight=2\n"
              "[DEFAULT_PARA]\ndTh30_100=0.200000\ndWheelDia=150.000000\n"
              "[CALIBRATION_PARA]\ndLeftEddy1Slope=0.012300\n");
    SettingsRecord again{};
    // With valid ports written, the same file now loads without error.
    EXPECT_EQ(loadSettings(again, path_), StatusCode::Success);
    EXPECT_EQ(double{again.leftEddy[0].slope}, 0.0123);
}

// What a save writes of one key, by whether the file held it and whether
// the program changed it since the load.
TEST_F(SettingsFileTest, ASaveWritesOnlyKeysTheFileHeldOrTheProgramChanged) {
    // Covers the four combinations for dTh100_300: in the file or not, changed after the load or
    // not.
    struct Case {
        const char* name;
        bool inFile;
        bool changed;
        const char* written;  // the key's line after the save, or null for none
    };
    for (const Case& c : {Case{"held, unchanged", true, false, "dTh100_300=0.300000"},
                          Case{"held, changed", true, true, "dTh100_300=0.500000"},
                          Case{"missing, unchanged", false, false, nullptr},
                          Case{"missing, changed", false, true, "dTh100_300=0.500000"}}) {
        writeFile(std::string("[PORT_INFO]\nnPortLeft=3\n[DEFAULT_PARA]\n") +
                  (c.inFile ? "dTh100_300=0.3\n" : ""));
        SettingsFile file(path_);
        SettingsRecord settings{};
        ASSERT_EQ(file.load(settings), StatusCode::Success);
        if (c.changed) {
            settings.dTh100_300 = 0.5;
        }
        ASSERT_TRUE(file.save(settings));
        const std::string saved = readFile();
        if (c.written != nullptr) {
            EXPECT_NE(saved.find(std::string(c.written) + "\n"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(saved.find("dTh100_300"), std::string::npos) << c.name;
        }
        // The right-eddy keys were never in the file and never changed, so no case writes them.
        EXPECT_EQ(saved.find("dRightEddy"), std::string::npos) << c.name;
    }
}

// Texts are limited by their 254 GBK bytes in the file and the raw file
// headers, not by their UTF-8 length.
TEST_F(SettingsFileTest, ALineNameOf127ChineseCharactersRoundTrips) {
    std::string name;
    for (int i = 0; i < 127; ++i) {
        // "线" is 3 bytes in UTF-8 and 2 in GBK, so 127 of them make 254 GBK bytes, the most that
        // fits.
        name += "线";
    }
    SettingsRecord settings = sample();
    // Adding "路" would need 256 GBK bytes, so copyText drops the whole character instead of half
    // of it.
    copyText(settings.chLineName, sizeof settings.chLineName, name + "路");
    EXPECT_TRUE(settings.chLineName == name) << "the 128th does not fit";
    ASSERT_TRUE(saveSettings(settings, path_));
    EXPECT_NE(readFile().find("chLineName=" + platform::utf8ToGbk(name) + "\n"), std::string::npos);
    SettingsRecord loaded{};
    ASSERT_EQ(loadSettings(loaded, path_), StatusCode::Success);
    EXPECT_TRUE(loaded.chLineName == name);
    copyText(loaded.chLineName, sizeof loaded.chLineName, "a" + name);
    // "a" plus 127 characters is 255 GBK bytes. The last character goes, leaving "a" and 126
    // characters, which is 126 × 3 UTF-8 bytes.
    EXPECT_TRUE(loaded.chLineName == "a" + name.substr(0, 126 * 3)) << "cut between characters";
}

TEST_F(SettingsFileTest, SaveThenLoadGivesTheSavedKeysBack) {
    const SettingsRecord saved = sample();
    ASSERT_TRUE(saveSettings(saved, path_));
    SettingsRecord loaded{};
    ASSERT_EQ(loadSettings(loaded, path_), StatusCode::Success);
    EXPECT_EQ(std::int32_t{loaded.nPortLeft}, 3);
    EXPECT_EQ(std::int32_t{loaded.nPortRight}, 12);
    EXPECT_EQ(std::int32_t{loaded.nBaud}, 115200);
    EXPECT_EQ(loaded.chParity, 'E');
    EXPECT_EQ(std::int32_t{loaded.nCollectionCommand}, 85);
    EXPECT_EQ(std::int32_t{loaded.nColor}, 215);
    EXPECT_STREQ(loaded.chLineName, "京沪线下行");
    EXPECT_STREQ(loaded.chStaffName, "张三");
    EXPECT_STREQ(loaded.chDepartment, "北京工务段");
    EXPECT_STREQ(loaded.chFilePath, "/data/runs");
    // 0.12345678 is saved as 0.123457 and read back as that value.
    EXPECT_EQ(double{loaded.dTh30_100}, 0.123457);  // six decimals survive a save
    EXPECT_EQ(double{loaded.dEncoder}, 0.020012);
    EXPECT_EQ(double{loaded.rightEddy[3].slope}, -0.000396);
    EXPECT_EQ(double{loaded.rightEddy[3].intercept}, -1.5);
    EXPECT_EQ(double{loaded.dWheelDia}, 150.5);
    EXPECT_EQ(std::int32_t{loaded.nEncoder}, 2000);
    // Loaded but never saved: missing keys read as 0.
    EXPECT_EQ(std::int32_t{loaded.nDataBytesTrigger}, 0);
    EXPECT_EQ(double{loaded.dYmax}, 0.0);
}

TEST_F(SettingsFileTest, AFreshFileHoldsTheSavedKeysInOrder) {
    SettingsRecord settings = sample();
    settings.dEncoder = 0.003;  // not above 0.003: not written
    ASSERT_TRUE(saveSettings(settings, path_));
    const std::string file = readFile();
    EXPECT_EQ(file.find("dEncoder"), std::string::npos);
    EXPECT_LT(file.find("[PORT_INFO]"), file.find("[DEFAULT_PARA]"));
    EXPECT_LT(file.find("[DEFAULT_PARA]"), file.find("[CALIBRATION_PARA]"));
    // Within a section, keys follow the record's order.
    EXPECT_LT(file.find("nPortLeft=3"), file.find("nCollectionCommand=85"));
    EXPECT_NE(file.find("chParity=E\n"), std::string::npos);
    EXPECT_NE(file.find("dTh30_100=0.123457\n"), std::string::npos);
    EXPECT_NE(file.find("chLineName=" + platform::utf8ToGbk("京沪线下行") + "\n"),
              std::string::npos);
    // Each eddy writes its slope before its intercept. Left eddy 1's intercept is 0.25 × 0 = 0.
    EXPECT_LT(file.find("dLeftEddy1Slope=0.000101"), file.find("dLeftEddy1Intercept=0.000000"));
    EXPECT_LT(file.find("dLeftEddy4Intercept"), file.find("dRightEddy1Slope"));
    // nDataBytesTrigger is zero and was never loaded, so a fresh file leaves it out.
    EXPECT_EQ(file.find("nDataBytesTrigger"), std::string::npos);
}

TEST_F(SettingsFileTest, HandEditedLinesSurviveASave) {
    // The file has a comment line, a key the record does not know (vendorKey), and a key given an
    // empty value.
    writeFile(
        "; tuned on site\n"
        "[PORT_INFO]\n"
        "nPortLeft=5\n"
        "nDataBytesTrigger=1200\n"
        "vendorKey=42\n"
        "[DEFAULT_PARA]\n"
        "dYmax=0.5\n"
        "chLineName=\n");
    SettingsRecord settings{};
    ASSERT_EQ(loadSettings(settings, path_), StatusCode::Success);
    EXPECT_EQ(std::int32_t{settings.nDataBytesTrigger}, 1200);
    EXPECT_EQ(double{settings.dYmax}, 0.5);
    EXPECT_STREQ(settings.chLineName, "");       // present and empty
    EXPECT_EQ(std::int32_t{settings.nBaud}, 0);  // missing: left as it was
    EXPECT_EQ(settings.chParity, '\0');
    ASSERT_TRUE(saveSettings(settings, path_));
    const std::string file = readFile();
    // rfind from position 0 is a starts-with check: the opening lines come back byte for byte,
    // with no missing key such as nBaud inserted among them.
    EXPECT_EQ(file.rfind("; tuned on site\n[PORT_INFO]\nnPortLeft=5\nnDataBytesTrigger=1200\n"
                         "vendorKey=42\n",
                         0),
              0u);
    // The dYmax line keeps its text as written.
    EXPECT_NE(file.find("dYmax=0.5\n"), std::string::npos);
}

TEST_F(SettingsFileTest, AFileWithoutAcceptanceSettingsJudgesByTheDefaultsAndKeepsThemOut) {
    writeFile("[PORT_INFO]\nnPortLeft=1\n[ACCEPTANCE_PARA]\ndAccLimit30_100=0.025\n");
    SettingsFile file(path_);
    SettingsRecord settings{};
    setSettingsDefaults(settings);  // as the program's record starts
    ASSERT_EQ(file.load(settings), StatusCode::Success);
    EXPECT_EQ(double{settings.dAccLimit30_100}, 0.025) << "the file's own value";
    // The window, the other limits, the share and the choices come from setSettingsDefaults,
    // because the file does not hold them.
    EXPECT_EQ(double{settings.dAccWindow30_100}, 600.0);
    EXPECT_EQ(double{settings.dAccLimit300_1000}, 0.15);
    EXPECT_EQ(double{settings.dAccLimit1000_3000}, 0.0) << "not judged until a limit is set";
    EXPECT_EQ(double{settings.dAccAllowedShare}, 5.0);
    EXPECT_EQ(settings.nAccStatistic, 1) << "the mean valley depth";
    EXPECT_EQ(settings.nAccPreset, 0) << "the shipped table";
    ASSERT_TRUE(file.save(settings));
    std::string saved = readFile();
    // A value that came from the defaults and not from the file stays out of the saved file.
    EXPECT_EQ(saved.find("dAccWindow30_100"), std::string::npos) << "nobody chose it";
    EXPECT_NE(saved.find("dAccLimit30_100=0.025000"), std::string::npos);
    settings.dAccWindow300_1000 = 4000;
    ASSERT_TRUE(file.save(settings));
    saved = readFile();
    // Once the program changes a window, that key alone is written.
    EXPECT_NE(saved.find("dAccWindow300_1000=4000.000000"), std::string::npos);
    EXPECT_EQ(saved.find("dAccWindow30_100"), std::string::npos);
}

// A typo in a number must not judge silently by 0 ("not judged", 0 %): the
// key is refused by name, the shipped default stays, and the file keeps the
// text for the user to mend.
TEST_F(SettingsFileTest, ANumberThatIsNotOneOrOutOfRangeIsRefusedByNameAndKeepsTheDefault) {
    struct Case {
        const char* key;
        std::string text;  // UTF-8, written as GBK
        bool outOfRange;
    };
    // Each case writes one bad value. The cases marked true are numbers outside the key's range;
    // the rest are texts that are not a plain decimal, including the empty one.
    const Case cases[] = {
        {"dAccLimit30_100", "0,02", false},
        {"dAccLimit100_300", "O.02", false},
        {"dAccLimit300_1000", "abc", false},
        {"dAccAllowedShare", "\xEF\xBC\x95", false},  // a full-width 5
        {"dAccWindow30_100", "0", true},
        {"dAccWindow100_300", "-600", true},
        {"dAccAllowedShare", "250", true},
        {"dAccLimit1000_3000", "", false},
        {"dAccLimit30_100", "nan", false},
        {"nAccStatistic", "3", true},
        {"nAccPreset", "-1", true},
        {"nAccStatistic", "1.5", false},
    };
    for (const Case& c : cases) {
        writeFile("[PORT_INFO]\nnPortLeft=1\n[ACCEPTANCE_PARA]\n" + std::string(c.key) + "=" +
                  platform::utf8ToGbk(c.text) + "\n");
        SettingsFile file(path_);
        SettingsRecord settings{};
        setSettingsDefaults(settings);
        settings.nPortLeft = 1;  // as the file and the load leave the ports
        settings.nPortRight = kDefaultPortRight;
        // A snapshot taken before the load lets memcmp prove the bad key left every field as it
        // was.
        const SettingsRecord defaults = settings;
        ASSERT_EQ(file.load(settings), StatusCode::Success) << c.key;
        ASSERT_EQ(file.problems().size(), 1u) << c.key << "=" << c.text;
        const SettingProblem& problem = file.problems().front();
        EXPECT_EQ(problem.key, c.key);
        EXPECT_EQ(problem.value, c.text);
        EXPECT_EQ(problem.range.has_value(), c.outOfRange) << c.text;
        EXPECT_EQ(std::memcmp(&settings, &defaults, sizeof settings), 0)
            << c.key << "=" << c.text << " changed the record";
        const std::string said = settingsProblemsText(file, settings);
        // The message quotes the key and the user's text as written.
        EXPECT_NE(said.find(std::string(c.key) + "=" + c.text), std::string::npos) << said;
        EXPECT_NE(said.find("暂用默认值"), std::string::npos) << said;
        ASSERT_TRUE(file.save(settings));
        // The save keeps the bad text in the file, written back in GBK.
        EXPECT_NE(readFile().find(std::string(c.key) + "=" + platform::utf8ToGbk(c.text) + "\n"),
                  std::string::npos)
            << "the user's text stays until it is mended";
    }
}

TEST_F(SettingsFileTest, PlainNumbersWithBlanksAreTakenAndAToolRefusesTheRest) {
    writeFile(
        "[PORT_INFO]\nnPortLeft= 4 \nnBaud=abc\n[ACCEPTANCE_PARA]\ndAccLimit30_100= 0.025\n"
        "dAccWindow300_1000=1e3\n");
    SettingsRecord settings{};
    setSettingsDefaults(settings);
    SettingsFile file(path_);
    // The status is not checked here: only the values and problems() matter.
    file.load(settings);
    EXPECT_EQ(settings.nPortLeft, 4);
    EXPECT_EQ(double{settings.dAccLimit30_100}, 0.025);
    EXPECT_EQ(double{settings.dAccWindow300_1000}, 1000.0);
    ASSERT_EQ(file.problems().size(), 1u);
    EXPECT_EQ(file.problems().front().key, "nBaud");

    std::string error;
    // loadSettingsStrictly fails on the first problem and names the file, the section, the key and
    // the text.
    EXPECT_FALSE(loadSettingsStrictly(settings, path_, error));
    EXPECT_EQ(error, "config.ini 中 [PORT_INFO] nBaud=abc 不是数字（小数点须为半角 .）");
    writeFile("[ACCEPTANCE_PARA]\ndAccWindow30_100=-600\n");
    EXPECT_FALSE(loadSettingsStrictly(settings, path_, error));
    // A value out of range is reported with the key's allowed range, here 20 to 100000.
    EXPECT_EQ(error, "config.ini 中 [ACCEPTANCE_PARA] dAccWindow30_100=-600 超出范围 20～100000");
}

TEST(ProfileHelpers, EmptyPathReadsAndWritesNothing) {
    std::int32_t value = 7;
    // With an empty path, both helpers return −1 and leave the value alone.
    EXPECT_EQ(readInt("S", "k", &value, ""), -1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(writeDouble("S", "k", 1.0, ""), -1);
}

TEST(ProfileHelpers, NumbersTakeTheirLeadingPart) {
    struct IntCase {
        const char* text;
        std::int32_t value;
    };
    for (const IntCase c : {IntCase{"12abc", 12}, IntCase{"abc", 0}, IntCase{" -7", -7},
                            IntCase{"+3", 3}, IntCase{"", 0}, IntCase{"1.9", 1},
                            IntCase{"99999999999", std::numeric_limits<std::int32_t>::max()}}) {
        EXPECT_EQ(leadingInt(c.text), c.value) << c.text;
    }
    struct DoubleCase {
        const char* text;
        double value;
    };
    // Only the decimal form is a number: a NaN or infinite distance must
    // never reach a calibration fit or a setting.
    for (const DoubleCase c :
         {DoubleCase{"0.125mm", 0.125}, DoubleCase{"x1", 0}, DoubleCase{" -2.5e-3", -0.0025},
          DoubleCase{".5", 0.5}, DoubleCase{"5.", 5}, DoubleCase{"2e", 2}, DoubleCase{"2e+x", 2},
          DoubleCase{"-", 0}, DoubleCase{".", 0}, DoubleCase{"nan", 0}, DoubleCase{"NAN(1)", 0},
          DoubleCase{"inf", 0}, DoubleCase{"-Infinity", 0}, DoubleCase{"0x1A", 0},
          DoubleCase{"0x1p3", 0}, DoubleCase{"1e999", 0}}) {
        EXPECT_EQ(leadingDouble(c.text), c.value) << c.text;
    }
    // Six decimals round half up here: 0.1234566 becomes 0.123457.
    EXPECT_EQ(formatSixDecimals(0.1234566), "0.123457");
    EXPECT_EQ(formatSixDecimals(-1.5), "-1.500000");
}

TEST(SettingsRecord, EncoderAndCalibrationCopyAsOneBlock) {
    SettingsRecord settings{};
    settings.dEncoder = 0.02;
    settings.rightEddy[3].intercept = 4.5;
    auto header = recording::makeRawFileHeader();
    // One call carries both the encoder step and the calibration into the header, shown by
    // dEncoder and the last right-eddy intercept arriving together.
    recording::setEncoderCalibration(header, encoderCalibrationOf(settings));
    EXPECT_EQ(double{header.dEncoder}, 0.02);
    EXPECT_EQ(double{header.rightEddy[3].intercept}, 4.5);
}

}  // namespace
}  // namespace sundrel::core
