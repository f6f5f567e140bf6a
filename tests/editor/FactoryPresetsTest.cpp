/*
 * Checks the factory preset table against a separate copy of its rows, once as the list handed to
 * the page and once as the native records behind it. The page entries carry a single combined mode
 * number and decimal doubles, while the records keep category and mode apart and hold floats, so
 * each expected row is converted differently for the two comparisons. The other tests hold the
 * values to their parameters' ranges and steps and pin what an index outside the table returns.
 */
#include "FileTestSupport.h"

#include <FactoryPresets.h>
#include <NativeState.h>
#include <PresetList.h>
#include <ParameterIds.h>
#include <Parameters.h>
#include <PluginProcessor.h>

using namespace editor_test;

namespace
{
    struct ExpectedRow
    {
        const char* name;
        // Kept apart as the native parameters hold them; expectedPageMode() folds the pair into
        // the page's one number.
        int category, mode;
        // A row with fewer than 15 numbers still compiles and is filled up with zeros, so a
        // dropped value shows as a failed comparison at the end of the row, not as a build error.
        double values[15]; // decay … high_cut, in the parameters' fixed order
    };

    // The factory table as the product ships it, row by row.
    const ExpectedRow expectedRows[] {
    { "丝滑板式 · 基准", 0, 0, { 2.39, 15, 24, 6500, -10, 280, 1, 100, 30, 100, 100, 0.8, 20, 60, 10500 } },
    { "丝滑板式 · 温暖人声", 0, 0, { 2.1, 28, 22, 6000, -10, 260, 0.85, 90, 35, 100, 100, 0.65, 15, 110, 9500 } },
    { "丝滑板式 · 军鼓短板", 0, 0, { 1.15, 7, 20, 6800, -8, 240, 0.9, 80, 10, 90, 100, 0.75, 12, 90, 11000 } },
    { "经典钢板 · 基准", 0, 1, { 2.2, 16, 22, 6800, -8, 280, 0.95, 100, 25, 95, 100, 0.7, 18, 80, 10500 } },
    { "经典钢板 · 亮丽人声", 0, 1, { 2.45, 32, 23, 7200, -6, 260, 0.9, 95, 30, 100, 100, 0.65, 16, 120, 11500 } },
    { "经典钢板 · 铜管瞬态", 0, 1, { 1.45, 18, 20, 7000, -8, 250, 0.85, 88, 12, 90, 95, 0.55, 12, 100, 11000 } },
    { "录音室 · 自然基准", 1, 0, { 0.68, 4, 18, 6800, -6, 250, 0.9, 85, 18, 100, 100, 0.45, 12, 55, 11500 } },
    { "录音室 · 贴近人声", 1, 0, { 0.48, 10, 15, 6200, -8, 250, 0.85, 68, 12, 100, 100, 0.35, 8, 95, 10000 } },
    { "录音室 · 原声吉他", 1, 0, { 0.92, 14, 17, 6500, -7, 260, 0.92, 78, 20, 92, 98, 0.42, 10, 85, 10800 } },
    { "现场房间 · 开阔基准", 1, 1, { 1.35, 6, 20, 6800, -6, 250, 1, 100, 32, 90, 100, 0.55, 15, 50, 11500 } },
    { "现场房间 · 鼓组空间", 1, 1, { 0.88, 3, 22, 7200, -6, 250, 0.9, 82, 10, 78, 100, 0.5, 10, 70, 11500 } },
    { "现场房间 · 钢琴拾音", 1, 1, { 1.55, 14, 19, 6400, -7, 260, 0.98, 92, 24, 90, 96, 0.48, 12, 60, 10500 } },
    { "音乐厅 · 标准基准", 2, 0, { 3.99, 20, 24.8, 6000, -24, 300, 1.5, 100, 50, 100, 100, 2.53, 38, 10, 8010 } },
    { "音乐厅 · 贴近人声", 2, 0, { 1.75, 28, 18, 6000, -12, 280, 1, 80, 25, 90, 100, 0.85, 18, 100, 8600 } },
    { "音乐厅 · 抒情人声", 2, 0, { 3.2, 38, 22, 5600, -14, 280, 1.1, 100, 55, 100, 100, 1.1, 24, 95, 8400 } },
    { "音乐厅 · 清晰钢琴", 2, 0, { 2.15, 18, 17, 6500, -10, 260, 1.05, 90, 30, 85, 100, 0.55, 12, 65, 9500 } },
    { "音乐厅 · 宽阔钢琴", 2, 0, { 3.8, 24, 23, 5800, -12, 280, 1.18, 100, 62, 100, 100, 0.7, 18, 55, 8800 } },
    { "音乐厅 · 柔和弦乐", 2, 0, { 3.6, 16, 21, 5400, -12, 280, 1.1, 100, 68, 100, 100, 0.85, 26, 75, 8400 } },
    { "音乐厅 · 室内乐融合", 2, 0, { 1.55, 12, 15, 6400, -10, 270, 1, 75, 20, 82, 92, 0.45, 10, 65, 9600 } },
    { "教堂 · 温暖圣咏", 2, 2, { 7.5, 25, 24, 5200, -12, 270, 1.08, 100, 65, 100, 100, 0.8, 24, 75, 8200 } },
    { "教堂 · 深远穹顶", 2, 2, { 10, 35, 22, 4800, -14, 280, 1.02, 100, 82, 100, 100, 0.55, 28, 85, 7600 } },
    { "教堂 · 管风琴圣殿", 2, 2, { 8.5, 30, 26, 5000, -12, 260, 1.15, 100, 75, 100, 100, 0.65, 26, 55, 7800 } },
    { "柔暖回声室 · 自然基准", 3, 0, { 2.1, 15, 22, 6200, -9, 280, 1.08, 100, 35, 100, 100, 0.6, 20, 60, 10000 } },
    { "柔暖回声室 · 人声包裹", 3, 0, { 1.85, 28, 20, 6000, -10, 260, 0.98, 90, 42, 100, 100, 0.45, 15, 95, 9400 } },
    { "柔暖回声室 · 弦乐余韵", 3, 0, { 2.8, 18, 24, 6200, -9, 280, 1.12, 100, 65, 100, 100, 0.4, 22, 65, 10000 } },
    { "石质回声室 · 开阔基准", 3, 1, { 2.3, 12, 21, 7200, -8, 280, 1.02, 100, 30, 90, 100, 0.55, 15, 65, 11500 } },
    { "石质回声室 · 军鼓轮廓", 3, 1, { 1.05, 8, 19, 7500, -8, 240, 0.85, 80, 15, 80, 95, 0.7, 12, 105, 11500 } },
    { "石质回声室 · 钢琴空间", 3, 1, { 1.75, 18, 18, 6600, -8, 260, 0.98, 95, 45, 100, 100, 0.4, 12, 75, 10500 } },
    };

    // The page mode each (category, mode) pair of the table reads as.
    int expectedPageMode (int category, int mode)
    {
        // Each category owns two neighbouring page numbers. The hall's second one belongs to mode
        // 2, not mode 1, so (2, 2) gives 1 and (2, 0) gives 0.
        if (category == 2) return mode == 2 ? 1 : 0; // Concert Hall / Cathedral
        if (category == 0) return mode == 1 ? 3 : 2; // Modern Silk / Classic Steel
        if (category == 1) return mode == 0 ? 4 : 5; // Studio Room / Live Room
        // Reached by any category other than 0, 1 and 2, which in this table is 3.
        return mode == 1 ? 7 : 6;                    // Velvet / Stone Chamber
    }
}

TEST (FactoryPresets, InitializeListsTheTableRowByRow)
{
    // A home without any preset folder: the list is the factory table alone.
    TempFolder home;
    // Set before the processor is built and restored after it is gone, since locals are destroyed
    // in reverse order. Whatever looks up HOME in between sees the empty folder.
    const ScopedEnvironment homeVariable ("HOME", home.get().getFullPathName());
    VarnelReverbAudioProcessor processor;

    const auto list = buildPresetList (processor.getParameters());
    ASSERT_TRUE (list.isArray());
    // These stop the test on a mismatch, because the loop below indexes both lists up to 27.
    ASSERT_EQ (list.size(), 28);
    ASSERT_EQ (std::size (expectedRows), 28u);

    for (int i = 0; i < 28; ++i)
    {
        SCOPED_TRACE ("row " + std::to_string (i));
        const auto& row = expectedRows[i];
        const auto& entry = list[i];

        // The id is the zero-based position, so moving a row changes the ids of the rows it
        // passes.
        EXPECT_EQ (entry["id"].toString(), "native-factory-" + juce::String (i));
        EXPECT_EQ (entry["name"].toString(), utf8 (row.name));
        // The type is checked apart from the value, because an integer 0 would also convert to
        // false.
        EXPECT_TRUE (entry["user"].isBool());
        EXPECT_FALSE ((bool) entry["user"]);
        EXPECT_TRUE (entry["mode"].isInt());
        EXPECT_EQ ((int) entry["mode"], expectedPageMode (row.category, row.mode));
        EXPECT_FALSE (entry.hasProperty ("category"));

        auto* values = entry["values"].getDynamicObject();
        ASSERT_NE (values, nullptr);
        ASSERT_EQ (values->getProperties().size(), 15);
        // Properties keep the order they were added in, so reading names by position checks the
        // order as well as the keys.
        for (size_t k = 0; k < parameterKeyTable.size(); ++k)
        {
            EXPECT_EQ (values->getProperties().getName ((int) k).toString(), parameterKeyTable[k].pageKey);
            // The value has to be the decimal itself: a float 2.39 merely widened to double is off
            // by far more than this comparison allows.
            EXPECT_DOUBLE_EQ ((double) values->getProperty (parameterKeyTable[k].pageKey), row.values[k]) << parameterKeyTable[k].pageKey;
        }

        // The native record keeps the full single-precision values and its own mode.
        const auto& preset = getFactoryPreset (i);
        // The 15 continuous values plus category and mode.
        EXPECT_EQ (preset.values.size(), 17u);
        EXPECT_EQ (preset.values.at (ParameterIds::category), (float) row.category);
        EXPECT_EQ (preset.values.at (ParameterIds::mode), (float) row.mode);
        const auto ids = getContinuousParameterIds();
        for (int k = 0; k < ids.size(); ++k)
            EXPECT_EQ (preset.values.at (ids[k]), (float) row.values[k]) << ids[k];
    }

    // The entry's properties in the order the page receives them.
    EXPECT_TRUE (juce::JSON::toString (list[0], true).startsWith ("{\"values\": {\"decay\": 2.39, \"predelay\": 15"));
    EXPECT_TRUE (juce::JSON::toString (list[0], true).contains ("}, \"name\": "));
    EXPECT_TRUE (juce::JSON::toString (list[0], true).endsWith ("\"mode\": 2, \"id\": \"native-factory-0\", \"user\": false}"));
}

TEST (FactoryPresets, EveryValueIsInsideItsParameterRange)
{
    VarnelReverbAudioProcessor processor;
    auto& parameters = processor.getParameters();

    for (const auto& preset : getFactoryPresets())
        for (const auto& [id, value] : preset.values)
        {
            const auto range = parameters.getParameter (id)->getNormalisableRange();
            EXPECT_GE (value, range.start) << preset.name << " " << id;
            EXPECT_LE (value, range.end) << preset.name << " " << id;
            // The tolerance only helps small values. Near 11500 neighbouring floats lie about
            // 0.001 apart, so there the snapped value has to equal the stored one exactly.
            EXPECT_NEAR (range.snapToLegalValue (value), value, 1e-4f) << "off the parameter's step: " << preset.name << " " << id;
        }
}

TEST (FactoryPresets, IndexOutsideTheTableClampsToItsEnds)
{
    EXPECT_EQ (getNumFactoryPresets(), 28);
    EXPECT_EQ (getFactoryPreset (-1).name, utf8 ("丝滑板式 · 基准"));
    EXPECT_EQ (getFactoryPreset (28).name, utf8 ("石质回声室 · 钢琴空间"));
    EXPECT_EQ (getFactoryPreset (1000).name, utf8 ("石质回声室 · 钢琴空间"));
    // Both calls must return the same object, not a table built anew for each call.
    EXPECT_EQ (&getFactoryPresets(), &getFactoryPresets());
    EXPECT_EQ (getFactoryPreset (0).categoryName, "Plate");
    EXPECT_EQ (getFactoryPreset (27).categoryName, "Chamber");
    EXPECT_EQ (getFactoryPreset (12).description, utf8 ("已认可音乐厅声音的固定对照；插入比例24.8%，纯湿比较时将Mix设为100%。"));
}
