#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sound list: the installed sound banks and the tones the product offers,
// read from "sound_list.qvl" (a scrambled container) or from its plain XML form.
class cSoundInfo
{
public:
    class cSoundfontInfo
    {
    public:
        cSoundfontInfo() = default;
        cSoundfontInfo(const cSoundfontInfo&) = default;
        cSoundfontInfo(cSoundfontInfo&&) = default;
        cSoundfontInfo& operator=(const cSoundfontInfo&) = default;
        cSoundfontInfo& operator=(cSoundfontInfo&&) = default;
        virtual ~cSoundfontInfo() = default;

        std::string m_filename;
        std::int32_t m_block = 0;
    };

    // The settings of one effect block of a tone.
    class cEfxInfo
    {
    public:
        static constexpr int kParameterCount = 16;

        cEfxInfo() = default;
        cEfxInfo(const cEfxInfo&) = default;
        cEfxInfo(cEfxInfo&&) = default;
        cEfxInfo& operator=(const cEfxInfo&) = default;
        cEfxInfo& operator=(cEfxInfo&&) = default;
        virtual ~cEfxInfo() = default;

        std::uint16_t m_type = 0;
        std::uint16_t m_switch = 0;
        std::array<std::uint16_t, kParameterCount> m_prm {};
    };

    class cToneInfo
    {
    public:
        static constexpr int kEffectBlockCount = 3;

        cToneInfo() = default;
        cToneInfo(const cToneInfo&) = default;
        cToneInfo(cToneInfo&&) = default;
        cToneInfo& operator=(const cToneInfo&) = default;
        cToneInfo& operator=(cToneInfo&&) = default;
        virtual ~cToneInfo() = default;

        std::string m_name;
        std::uint16_t m_id = 0;
        std::uint16_t m_pc = 0;   // program change number
        std::uint16_t m_cc00 = 0; // bank select MSB
        std::uint16_t m_cc32 = 0; // bank select LSB
        std::uint16_t m_icon = 0;
        std::string m_soundfont;
        std::string m_group;
        std::array<cEfxInfo, kEffectBlockCount> m_effects;
    };

    cSoundInfo();
    virtual ~cSoundInfo() = default;

    void reset();

    // 0 loaded, -1 no XML document, -2 root is not "soundinfo", -3 extension neither ".xml" nor ".qvl".
    int load(const juce::File& file);

    // The XML document of a container's payload, or null.
    static std::unique_ptr<juce::XmlElement> readContainerXml(const juce::File& file);

    std::string m_version;
    std::string m_plugin;
    std::vector<cSoundfontInfo> m_soundfonts;
    std::vector<cToneInfo> m_tones;
};
