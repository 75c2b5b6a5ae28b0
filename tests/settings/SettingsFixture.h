#pragma once
// Gives each test its own environment: data folders, executable folder and
// both hives below a fresh folder, and the log at its default place there.

#include "settings/Environment.h"
#include "settings/Log.h"

#include "platform/Text.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = testsupport::MakeTempFolder("settings");
        m_sources.stateBase = m_root / "state";
        m_sources.userDataBase = m_root / "data";
        m_sources.tempFolder = m_root / "tmp";
        m_sources.executableFolder = m_root / "bin";
        m_sources.userRegistryFile = m_root / "config" / "registry.ini";
        m_sources.machineRegistryFile = m_root / "machine" / "registry.ini";
        m_sources.userName = "tester";
        std::filesystem::create_directories(m_sources.executableFolder);
        UseSources();
    }

    void TearDown() override
    {
        settings::ResetEnvironmentForTests();
        settings::SetLogOptionsForTests(std::nullopt);
        platform::SetAnsiCodePage(1252);
    }

    // Applies changes made to m_sources.
    void UseSources()
    {
        settings::ResetEnvironmentForTests(m_sources);
        settings::SetLogOptionsForTests(std::nullopt);
    }

    std::string LogText() const { return testsupport::ReadFile(settings::CurrentEnvironment().logFile); }

    std::filesystem::path m_root;
    settings::EnvironmentSources m_sources;
};
