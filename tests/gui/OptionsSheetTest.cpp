#include "dialogs/OptionsSheet.h"

#include "platform/FileSystem.h"
#include "settings/SettingsStore.h"
#include "tests/gui/WorkspaceFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QSettings>

#include <filesystem>
#include <memory>

using dialogs::CPreferencesSheet;

namespace {

// The boxes in their on-screen order: .EXE, .CMD, .CAB, .REG, .EXM,
// .UPG/.BIN, .XML, .LNK.
enum Box { Exe, Cmd, Cab, Reg, Exm, Upg, Xml, Lnk };

class OptionsSheetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(settings::SetString(u"AutoExecute", u"")); }

    CPreferencesSheet& Open()
    {
        sheet = std::make_unique<CPreferencesSheet>(nullptr);
        sheet->show();
        return *sheet;
    }
    QCheckBox& BoxOf(Box box) const { return *sheet->Page().Boxes()[static_cast<std::size_t>(box)]; }
    QAbstractButton& Apply() const { return *sheet->Button(QDialogButtonBox::Apply); }
    QAbstractButton& Ok() const { return *sheet->Button(QDialogButtonBox::Ok); }
    QAbstractButton& Cancel() const { return *sheet->Button(QDialogButtonBox::Cancel); }

    guitest::CAnsweredPrompts answers;
    std::unique_ptr<CPreferencesSheet> sheet;
};

TEST_F(OptionsSheetTest, ShowsOneBoxPerKindInTheOrderOfTheirIds)
{
    Open();
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Options"));
    const char* kinds[] = {".EXE", ".CMD", ".CAB", ".REG", ".EXM", ".UPG/.BIN", ".XML", ".LNK"};
    for (std::size_t i = 0; i < 8; ++i) {
        QCheckBox& box = *sheet->Page().Boxes()[i];
        EXPECT_EQ(box.text(), QStringLiteral("Automatically execute ") + QString::fromLatin1(kinds[i]) +
                                  QStringLiteral(" file(s) when installing the package on device."));
        EXPECT_TRUE(box.isChecked()) << "no setting means every kind";
    }
    EXPECT_FALSE(Apply().isEnabled());
}

struct MaskCase {
    const char* name;
    std::uint32_t stored;
    std::vector<Box> clicked;
    std::uint32_t result;
};

class OptionsMaskTest : public OptionsSheetTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(OptionsMaskTest, OkStoresTheBitsOfTheCheckedBoxes)
{
    ASSERT_TRUE(settings::SetAutoExecute(GetParam().stored));
    Open();
    for (Box box : GetParam().clicked)
        BoxOf(box).click();
    Ok().click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(settings::GetAutoExecute(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Masks, OptionsMaskTest,
                         ::testing::Values(MaskCase{"OnlyCmdOff", 255, {Cmd}, 247},
                                           MaskCase{"AllOff", 255, {Exe, Cmd, Cab, Reg, Exm, Upg, Xml, Lnk}, 0},
                                           MaskCase{"BitsFollowTheKinds", 0, {Cab, Upg, Lnk}, 0x02 | 0x20 | 0x80},
                                           MaskCase{"RegOnFromStored", 0x01, {Reg}, 0x05},
                                           MaskCase{"OkWithoutChangeKeepsTheValue", 0x41, {}, 0x41}),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST_F(OptionsSheetTest, ApplyThenCancelKeepsTheAppliedValueAndRejects)
{
    Open();
    BoxOf(Xml).click();
    EXPECT_TRUE(Apply().isEnabled());
    Apply().click();
    EXPECT_FALSE(Apply().isEnabled());
    EXPECT_EQ(settings::GetAutoExecute(), 255U - 0x40U);
    BoxOf(Exe).click();
    Cancel().click();
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(settings::GetAutoExecute(), 255U - 0x40U);
}

TEST_F(OptionsSheetTest, AFailedWriteIsToldAndTheSheetStaysOpen)
{
    ASSERT_TRUE(settings::SetAutoExecute(255));
    const std::filesystem::path hive = platform::ConfigHome() / "Tarvik" / "Crateloom" / "registry.ini";
    ASSERT_TRUE(std::filesystem::exists(hive));
    Open();
    BoxOf(Cmd).click();
    ASSERT_TRUE(platform::SetReadOnly(hive, true));
    Ok().click();
    ASSERT_TRUE(platform::SetReadOnly(hive, false));
    ASSERT_EQ(answers.Messages().size(), 1U);
    EXPECT_EQ(answers.Messages()[0], QStringLiteral("Error saving view preferences"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_NE(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(settings::GetAutoExecute(), 255U);
    EXPECT_TRUE(Apply().isEnabled());
}

TEST_F(OptionsSheetTest, TheSheetComesBackAtTheSizeItWasLeftAt)
{
    Open().resize(617, 433);
    sheet.reset();
    // Under the key earlier versions used, so a saved profile keeps working.
    const QSettings profile(QStringLiteral("Tarvik"), QStringLiteral("Crateloom"));
    EXPECT_FALSE(profile.value(QStringLiteral("CPreferencesSheet/Geometry")).toByteArray().isEmpty());
    EXPECT_EQ(Open().size(), QSize(617, 433));
}

} // namespace
