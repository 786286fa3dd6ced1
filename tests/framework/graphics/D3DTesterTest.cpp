// The 3D capability test against a scripted device that really renders
// (SDL's software renderer), with faults injected one at a time, and against
// the real renderer source of this machine, which has no GPU.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GpuFakes.h"
#include "framework/graphics/D3DInterface.h"

namespace Vell {
namespace {

using GpuTest::GpuHost;
using GpuTest::GpuPlatform;

class D3DTesterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the suite and the test, so no case sees another's card lists
        // or stored findings. remove_all followed by create_directories starts every test with no
        // vhw.dat or vhwb.dat.
        folder = std::filesystem::path(VELL_TEST_OUT_DIR) / "D3DTester" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The host is given this folder, and the tests write the card lists into it for the tester
        // to read.
        host.folder = folder.string();
        display = std::make_unique<DDInterface>(platform, host);
        // 32 bits per pixel is a depth the tester accepts (see ColourDepth), so a default run is
        // never refused on colour depth.
        display->bitsPerPixel = 32;
    }

    void WriteList(const char* name, const std::string& text) {
        // The temporary ofstream writes and closes the file within this statement. Binary mode
        // keeps "\r\n" exactly as written, so the list reader is tested on CRLF.
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    // Each call makes a new tester with limits 6 and 14, which VideoMemoryLimits shows are
    // megabytes: 6 << 20 bytes passes with a warning and 14 << 20 passes clean. Returning the
    // tester by value lets callers inspect failureReason and warning.
    D3DTester Run() {
        D3DTester tester;
        tester.TestD3D(display.get(), 6, 14);
        // Ran() is expected after every TestD3D call, refusals included.
        EXPECT_TRUE(tester.Ran());
        return tester;
    }

    struct CardCase {
        const char* description;
        bool accepted;
    };
    // Each card is accepted, or refused with its description in the reason.
    template <size_t N> void ExpectVerdicts(const CardCase (&cases)[N]) {
        // The host is not cleared between cases. The verdict still follows the description,
        // because the card lists and makers are checked on every run, even when findings are
        // stored.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.description);
            platform.script.description = c.description;
            D3DTester tester = Run();
            // A refusal message is the fixed prefix followed by the whole description as the
            // device reports it, not the list entry that matched.
            EXPECT_EQ(tester.failureReason,
                      c.accepted ? "" : std::string("Unsupported video card: ") + c.description);
        }
    }

    std::filesystem::path folder;
    GpuPlatform platform;
    GpuHost host;
    std::unique_ptr<DDInterface> display;
};

TEST_F(D3DTesterTest, PassingDeviceRunsAllTestsAndStoresItsFindings) {
    // The default script describes "NVIDIA GeForce 256", reports enough memory and supports both
    // texture formats, so every check passes.
    D3DTester tester = Run();
    EXPECT_EQ(tester.failureReason, "");
    EXPECT_EQ(tester.warning, "");
    EXPECT_FALSE(tester.Failed());
    EXPECT_FALSE(tester.HadWarning());
    // There are at least five draws: four blend tests and one clip test.
    // EachRenderingFaultHasItsMessage numbers them 1 to 5.
    EXPECT_GE(platform.draws, 5) << "five renderings";
    // The description is stored as DisplayGUID, the tester version as 1, and the two limits
    // exactly as they were passed to TestD3D.
    EXPECT_EQ(host.strings["Test3D\\DisplayGUID"], "NVIDIA GeForce 256");
    EXPECT_EQ(host.integers["Test3D\\Version"], 1);
    EXPECT_EQ(host.integers["Test3D\\MinVidMemory"], 6);
    EXPECT_EQ(host.integers["Test3D\\RecVidMemory"], 14);
    // Checking count() shows that the empty reason was really written as the stored finding for a
    // pass, not merely left absent.
    EXPECT_EQ(host.strings.count("Test3D\\FailureReason"), 1u);
    EXPECT_EQ(host.strings["Test3D\\FailureReason"], "");
    EXPECT_EQ(host.strings["Test3D\\Warning"], "");
}

TEST_F(D3DTesterTest, RunsOncePerTester) {
    D3DTester tester;
    tester.TestD3D(display.get(), 6, 14);
    platform.script.description = "Mesa llvmpipe";
    // This second call on the same tester does nothing. The platform is opened only once, and the
    // new description, which would be refused, is never judged.
    tester.TestD3D(display.get(), 6, 14);
    EXPECT_EQ(platform.opened, 1);
    EXPECT_FALSE(tester.Failed());
}

TEST_F(D3DTesterTest, CardsWithoutListsAreJudgedByTheirMaker) {
    // With no lists, only the three makers' descriptions pass. "Gratis" contains the letters "ati"
    // followed by "s", so it is refused.
    const CardCase cases[] = {
        {"NVIDIA Corporation NVIDIA GeForce GTX 1060/PCIe/SSE2", true},
        {"AMD Radeon RX 580 Series (radeonsi, polaris10)", true},
        {"ATI Technologies Inc. RAGE 128", true},
        {"Mesa llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"Intel Mesa Intel(R) UHD Graphics 620", false},
        {"Gratis Graphics", false}, // "ati" only counts with the blank after it
        {"SDL software renderer", false},
    };
    ExpectVerdicts(cases);
}

TEST_F(D3DTesterTest, CardListsRefuseThenAccept) {
    // Refused names win over the accepted list and the built-in makers; names
    // match anywhere in the description, whatever their case; CRLF and blank
    // lines are fine.
    WriteList("vhwb.dat", "geforce 2 mx\r\n\r\n");
    WriteList("vhw.dat", "  LLVMPIPE \r\nNvidia\r\n");
    // Trace: "NVIDIA GeForce 2 MX" matches "Nvidia" in vhw.dat, but also "geforce 2 mx" in
    // vhwb.dat, so it is refused.
    const CardCase cases[] = {
        {"NVIDIA GeForce 2 MX", false},
        {"NVIDIA GeForce 256", true},
        {"Mesa llvmpipe (LLVM 15)", true},
        {"AMD Radeon RX 580", false}, // the accepted list replaces the makers
    };
    ExpectVerdicts(cases);
}

TEST_F(D3DTesterTest, RefusedListAloneKeepsTheMakers) {
    // With only a refused list, AMD passes on its maker because "GeForce 2" is not in its
    // description. llvmpipe matches no maker and fails.
    WriteList("vhwb.dat", "GeForce 2");
    platform.script.description = "AMD Radeon 9700";
    EXPECT_EQ(Run().failureReason, "");
    platform.script.description = "Mesa llvmpipe";
    EXPECT_EQ(Run().failureReason, "Unsupported video card: Mesa llvmpipe");
}

TEST_F(D3DTesterTest, VideoMemoryLimits) {
    // Run uses limits of 6 and 14 MB. Below 6 MB fails. From 6 MB up to one byte under 14 MB
    // passes with a warning. 14 MB passes clean. A failing memory query fails with the driver's
    // message, even with 64 MB.
    const struct {
        int64_t bytes;
        bool queryFails;
        const char* failure;
        const char* warning;
    } cases[] = {
        {5ll << 20, false, "Not enough video memory.", ""},
        {(6ll << 20) - 1, false, "Not enough video memory.", ""},
        {6ll << 20, false, "", "Low video memory."},
        {13ll << 20, false, "", "Low video memory."},
        {14ll << 20, false, "", ""},
        {0, false, "", ""}, // the device does not say: not held to the limits
        {64ll << 20, true, "GetAvailableVidMem failed: driver says no", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The findings are cleared because the device, version and limits stay the same, and
        // stored findings that match would be reused without testing.
        host.strings.clear();
        host.integers.clear();
        platform.script.memoryBytes = c.bytes;
        platform.script.memoryQueryFails = c.queryFails;
        D3DTester tester = Run();
        EXPECT_EQ(tester.failureReason, c.failure);
        EXPECT_EQ(tester.warning, c.warning);
        // Failure and warning are both written to the host as well as returned.
        EXPECT_EQ(host.strings["Test3D\\FailureReason"], c.failure);
        EXPECT_EQ(host.strings["Test3D\\Warning"], c.warning);
    }
}

TEST_F(D3DTesterTest, TextureFormats) {
    // Missing only the 8-bit-per-channel format is a warning: the tester still passes.
    platform.script.argb8888 = false;
    D3DTester fourBits = Run();
    EXPECT_EQ(fourBits.failureReason, "");
    EXPECT_EQ(fourBits.warning, "A8R8G8B8 texture format not supported.");

    // Cleared so the stored findings from the first run are not reused. argb8888 stays false, so
    // the next run lacks both formats.
    host.strings.clear();
    host.integers.clear();
    platform.script.argb4444 = false;
    EXPECT_EQ(Run().failureReason, "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
}

TEST_F(D3DTesterTest, EachRenderingFaultHasItsMessage) {
    using Script = GpuTest::ScriptedRenderer::Script;
    // corruptReadAt and failDrawAt number the renderings 1 to 5 in order: alpha, additive,
    // alpha-add, alpha-modulated, clip. For blends, a corrupt read gives "not uniform" and a
    // failed draw gives "not supported". Every clip fault gives the one clip message.
    const struct {
        const char* name;
        std::function<void(Script&)> fault;
        const char* failure;
    } cases[] = {
        {"alpha blend uneven", [](Script& s) { s.corruptReadAt = 1; },
         "Alpha blend test not uniform."},
        {"additive uneven", [](Script& s) { s.corruptReadAt = 2; },
         "Additive blend test not uniform."},
        {"alpha-add uneven", [](Script& s) { s.corruptReadAt = 3; },
         "AlphaAdd blend test not uniform."},
        {"alpha-modulated uneven", [](Script& s) { s.corruptReadAt = 4; },
         "AlphaModulated blend test not uniform."},
        {"alpha blend draw fails", [](Script& s) { s.failDrawAt = 1; },
         "Alpha blend Not Supported"},
        {"additive draw fails", [](Script& s) { s.failDrawAt = 2; },
         "Additive blend not supported."},
        {"alpha-add draw fails", [](Script& s) { s.failDrawAt = 3; },
         "AlphaAdd blend not supported."},
        {"alpha-modulated draw fails", [](Script& s) { s.failDrawAt = 4; },
         "AlphaModulated blend not supported."},
        {"no additive blending", [](Script& s) { s.unsupportedBlend = GpuBlend::Additive; },
         "Additive blend not supported."},
        {"no alpha blending", [](Script& s) { s.unsupportedBlend = GpuBlend::Normal; },
         "Alpha blend Not Supported"},
        // Uniform, but not what blending gives.
        {"blending ignored", [](Script& s) { s.blendIgnored = true; },
         "Alpha blend test not uniform."},
        {"vertex alpha ignored", [](Script& s) { s.vertexAlphaIgnored = true; },
         "AlphaModulated blend test not uniform."},
        {"clip leaks", [](Script& s) { s.ignoreClip = true; }, "Clip problem detected."},
        {"clip draw fails", [](Script& s) { s.failDrawAt = 5; }, "Clip problem detected."},
        {"clip read uneven", [](Script& s) { s.corruptReadAt = 5; }, "Clip problem detected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default script with no stored findings, so exactly one fault is
        // active and the device is really tested.
        host.strings.clear();
        host.integers.clear();
        platform.script = Script{};
        c.fault(platform.script);
        D3DTester tester = Run();
        EXPECT_EQ(tester.failureReason, c.failure);
        EXPECT_EQ(host.strings["Test3D\\FailureReason"], c.failure);
    }
}

TEST_F(D3DTesterTest, StoredFindingsAreReusedForTheSameDeviceVersionAndLimits) {
    // The stored keys match the device description, version 1 and limits 6 and 14, so the tester
    // takes the stored reason and warning without rendering.
    host.strings["Test3D\\DisplayGUID"] = "NVIDIA GeForce 256";
    host.integers["Test3D\\Version"] = 1;
    host.integers["Test3D\\MinVidMemory"] = 6;
    host.integers["Test3D\\RecVidMemory"] = 14;
    host.strings["Test3D\\FailureReason"] = "Clip problem detected.";
    host.strings["Test3D\\Warning"] = "Low video memory.";
    D3DTester reused = Run();
    EXPECT_EQ(reused.failureReason, "Clip problem detected.");
    EXPECT_EQ(reused.warning, "Low video memory.");
    EXPECT_EQ(platform.draws, 0) << "nothing rendered again";

    // Another device, tester version or limit tests again and overwrites.
    const std::function<void()> changes[] = {
        [&] { host.strings["Test3D\\DisplayGUID"] = "NVIDIA GeForce 3"; },
        [&] { host.integers["Test3D\\Version"] = 0; },
        [&] { host.integers["Test3D\\RecVidMemory"] = 32; },
    };
    // Each pass restores the matching keys and then applies one change. MinVidMemory stays 6 from
    // above. draws is reset so the check of five or more counts only this run.
    for (const auto& change : changes) {
        host.strings["Test3D\\DisplayGUID"] = "NVIDIA GeForce 256";
        host.integers["Test3D\\Version"] = 1;
        host.integers["Test3D\\RecVidMemory"] = 14;
        host.strings["Test3D\\FailureReason"] = "Clip problem detected.";
        change();
        platform.draws = 0;
        D3DTester fresh = Run();
        EXPECT_EQ(fresh.failureReason, "");
        EXPECT_GE(platform.draws, 5);
        EXPECT_EQ(host.strings["Test3D\\FailureReason"], "");
        // A fresh test overwrites the stored description with the current one.
        EXPECT_EQ(host.strings["Test3D\\DisplayGUID"], "NVIDIA GeForce 256");
    }
}

TEST_F(D3DTesterTest, CardListsAreReadEvenWhenFindingsAreStored) {
    // A stored pass does not outlive the card being refused later.
    EXPECT_EQ(Run().failureReason, "");
    WriteList("vhwb.dat", "GeForce");
    EXPECT_EQ(Run().failureReason, "Unsupported video card: NVIDIA GeForce 256");
    // ... and a refusal is not stored as the device's finding.
    EXPECT_EQ(host.strings["Test3D\\FailureReason"], "");
    std::filesystem::remove(folder / "vhwb.dat");
    // With the list gone, the same device passes again.
    EXPECT_EQ(Run().failureReason, "");
}

TEST_F(D3DTesterTest, ColourDepth) {
    const struct {
        // The display's own depth decides when it is set: 32 and 16 pass, 24 has its own message,
        // and 8 is invalid. At depth 0 the host's requested depth is used if it is nonzero,
        // otherwise the desktop's.
        int displayBits, hostBits, desktopBits;
        const char* failure;
    } cases[] = {
        {32, 0, 32, ""},
        {16, 0, 32, ""},
        {24, 0, 32, "Can't test 24-bit mode."},
        {8, 0, 32, "Invalid Color Depth"},
        {0, 16, 24, ""},                       // before the format is set: the depth asked for
        {0, 0, 24, "Can't test 24-bit mode."}, // else the desktop's
        {0, 24, 32, ""},
        {0, 0, 15, "Invalid Color Depth"},
    };
    for (const auto& c : cases) {
        // The three depths are packed into one traced number, for example 0, 16, 24 gives 1624.
        SCOPED_TRACE(c.displayBits * 10000 + c.hostBits * 100 + c.desktopBits);
        display->bitsPerPixel = c.displayBits;
        host.depth = c.hostBits;
        platform.info.bitsPerPixel = c.desktopBits;
        EXPECT_EQ(Run().failureReason, c.failure);
    }
}

TEST_F(D3DTesterTest, WithoutARendererTheCardIsUnsupported) {
    // With no renderer the tester refuses the card and names the reason, without opening any
    // device.
    platform.noRenderer = true;
    D3DTester tester = Run();
    EXPECT_EQ(tester.failureReason,
              "Unsupported video card: no accelerated renderer (SDL draws in software)");
}

// This machine: SDL's dummy driver and no GPU. The real renderer source
// refuses, and the tester says so clearly.
TEST_F(D3DTesterTest, RealRendererOnThisMachineFails) {
    // The real renderer source is used here. Only the refusal prefix and the word "accelerated"
    // are checked, so the test holds whatever this machine's exact wording is.
    platform.openReal = true;
    D3DTester tester = Run();
    EXPECT_TRUE(tester.Failed());
    EXPECT_EQ(tester.failureReason.rfind("Unsupported video card: ", 0), 0u)
        << tester.failureReason;
    EXPECT_NE(tester.failureReason.find("accelerated"), std::string::npos) << tester.failureReason;
}

// Even with SDL's software renderer let through, it is no video card...
TEST_F(D3DTesterTest, SoftwareRendererIsRefusedByDescription) {
    platform.openReal = true;
    // allowSoftware lets SDL's software renderer open. Its description matches none of the makers,
    // so it is refused.
    platform.allowSoftware = true;
    EXPECT_EQ(Run().failureReason, "Unsupported video card: SDL software renderer");
}

// ... but once listed it passes all five renderings for real.
TEST_F(D3DTesterTest, ListedSoftwareRendererPassesTheRenderings) {
    platform.openReal = true;
    platform.allowSoftware = true;
    // The entry "software" matches the description "SDL software renderer", so it passes every
    // check and its description is stored.
    WriteList("vhw.dat", "software\n");
    D3DTester tester = Run();
    EXPECT_EQ(tester.failureReason, "");
    EXPECT_EQ(tester.warning, "");
    EXPECT_EQ(host.strings["Test3D\\DisplayGUID"], "SDL software renderer");
}

} // namespace
} // namespace Vell
