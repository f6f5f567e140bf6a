/*
 * Turns fixed rows of plain values into preset records, each holding category, mode and fifteen
 * continuous values under their parameter IDs. The first caller of getFactoryPresets runs
 * buildFactoryPresets over the rows, and makeFactoryPreset pairs numbers with IDs purely by
 * position. Lookups by index and the count both read that one finished list. A row's place in the
 * table is its preset index, so inserting or reordering rows changes what a given index means.
 */
#include "FactoryPresets.h"

#include <ParameterIds.h>
#include <Parameters.h>

namespace
{
    struct FactoryRow
    {
        // Passed on as a plain char pointer rather than through fromUTF8, so it has to stay ASCII.
        const char* categoryName;
        // Has to agree with categoryName, since nothing here compares the two: Plate is 0, Room 1,
        // Hall 2 and Chamber 3.
        int category;
        // The second character is mode 1 for Plate, Room and Chamber but mode 2 for Hall, as
        // uiModeIndex reads them. A cathedral row (category 2, mode 2) becomes page mode 1; with
        // mode 1 it would read as the concert hall, page mode 0.
        int mode;
        const char* name;        // UTF-8
        const char* description; // UTF-8
        // The column order is the contract with makeFactoryPreset. A row with too few numbers
        // still compiles and its missing tail becomes zero, while a sixteenth number is a compile
        // error.
        float continuous[15];    // decay, predelay, mix, high_freq, high_shelf, bass_freq, bass_mult, size,
                                 // attack, early_diff, late_diff, mod_rate, mod_depth, low_cut, high_cut
    };

    // Two characters per family: 6 plates, 6 rooms, 10 halls (7 concert, 3 cathedral), 6 chambers.
    // Every value lies inside its parameter's range, so applying a row never clamps.
    constexpr FactoryRow factoryRows[] {
    { "Plate", 0, 0, "丝滑板式 · 基准",
      "清晰起音与温暖细密的丝滑板式基准；插入比例 24%，可按需要调节 Mix。",
      { 2.39f, 15.0f, 24.0f, 6500.0f, -10.0f, 280.0f, 1.0f, 100.0f, 30.0f, 100.0f, 100.0f, 0.8f, 20.0f, 60.0f, 10500.0f } },
    { "Plate", 0, 0, "丝滑板式 · 温暖人声",
      "保留字头间隔，控制中低频积累，适合主唱插入或发送起手。",
      { 2.1f, 28.0f, 22.0f, 6000.0f, -10.0f, 260.0f, 0.85f, 90.0f, 35.0f, 100.0f, 100.0f, 0.65f, 15.0f, 110.0f, 9500.0f } },
    { "Plate", 0, 0, "丝滑板式 · 军鼓短板",
      "较快建立与较短尾音，保留鼓身和沙带纹理。",
      { 1.15f, 7.0f, 20.0f, 6800.0f, -8.0f, 240.0f, 0.9f, 80.0f, 10.0f, 90.0f, 100.0f, 0.75f, 12.0f, 90.0f, 11000.0f } },
    { "Plate", 0, 1, "经典钢板 · 基准",
      "保留颗粒与轮廓，中低频尾音温和收束。",
      { 2.2f, 16.0f, 22.0f, 6800.0f, -8.0f, 280.0f, 0.95f, 100.0f, 25.0f, 95.0f, 100.0f, 0.7f, 18.0f, 80.0f, 10500.0f } },
    { "Plate", 0, 1, "经典钢板 · 亮丽人声",
      "32ms 预延迟推开字头，钢板高频亮泽让主唱穿透混音。",
      { 2.45f, 32.0f, 23.0f, 7200.0f, -6.0f, 260.0f, 0.9f, 95.0f, 30.0f, 100.0f, 100.0f, 0.65f, 16.0f, 120.0f, 11500.0f } },
    { "Plate", 0, 1, "经典钢板 · 铜管瞬态",
      "干脆明快的钢板密度与反射，突出铜管与打击乐存在感。",
      { 1.45f, 18.0f, 20.0f, 7000.0f, -8.0f, 250.0f, 0.85f, 88.0f, 12.0f, 90.0f, 95.0f, 0.55f, 12.0f, 100.0f, 11000.0f } },
    { "Room", 1, 0, "录音室 · 自然基准",
      "紧凑自然的公共空间，保留音头与近处反射。",
      { 0.68f, 4.0f, 18.0f, 6800.0f, -6.0f, 250.0f, 0.9f, 85.0f, 18.0f, 100.0f, 100.0f, 0.45f, 12.0f, 55.0f, 11500.0f } },
    { "Room", 1, 0, "录音室 · 贴近人声",
      "短而贴近的人声空间，减少低频与齿音堆积。",
      { 0.48f, 10.0f, 15.0f, 6200.0f, -8.0f, 250.0f, 0.85f, 68.0f, 12.0f, 100.0f, 100.0f, 0.35f, 8.0f, 95.0f, 10000.0f } },
    { "Room", 1, 0, "录音室 · 原声吉他",
      "贴耳且具木质共鸣的拾音房间感，增强原声弦乐融合度。",
      { 0.92f, 14.0f, 17.0f, 6500.0f, -7.0f, 260.0f, 0.92f, 78.0f, 20.0f, 92.0f, 98.0f, 0.42f, 10.0f, 85.0f, 10800.0f } },
    { "Room", 1, 1, "现场房间 · 开阔基准",
      "更开阔的反射间距和鲜活尾音。",
      { 1.35f, 6.0f, 20.0f, 6800.0f, -6.0f, 250.0f, 1.0f, 100.0f, 32.0f, 90.0f, 100.0f, 0.55f, 15.0f, 50.0f, 11500.0f } },
    { "Room", 1, 1, "现场房间 · 鼓组空间",
      "保留鼓组瞬态与宽度，控制房间金属感。",
      { 0.88f, 3.0f, 22.0f, 7200.0f, -6.0f, 250.0f, 0.9f, 82.0f, 10.0f, 78.0f, 100.0f, 0.5f, 10.0f, 70.0f, 11500.0f } },
    { "Room", 1, 1, "现场房间 · 钢琴拾音",
      "立体声远距话筒的生动房间余韵，保持中音区清晰透明。",
      { 1.55f, 14.0f, 19.0f, 6400.0f, -7.0f, 260.0f, 0.98f, 92.0f, 24.0f, 90.0f, 96.0f, 0.48f, 12.0f, 60.0f, 10500.0f } },
    { "Hall", 2, 0, "音乐厅 · 标准基准",
      "已认可音乐厅声音的固定对照；插入比例24.8%，纯湿比较时将Mix设为100%。",
      { 3.99f, 20.0f, 24.8f, 6000.0f, -24.0f, 300.0f, 1.5f, 100.0f, 50.0f, 100.0f, 100.0f, 2.53f, 38.0f, 10.0f, 8010.0f } },
    { "Hall", 2, 0, "音乐厅 · 贴近人声",
      "短而柔和的后方支撑，保留歌词轮廓。",
      { 1.75f, 28.0f, 18.0f, 6000.0f, -12.0f, 280.0f, 1.0f, 80.0f, 25.0f, 90.0f, 100.0f, 0.85f, 18.0f, 100.0f, 8600.0f } },
    { "Hall", 2, 0, "音乐厅 · 抒情人声",
      "较深的尾音与较清楚的字头，适合留白较多的编曲。",
      { 3.2f, 38.0f, 22.0f, 5600.0f, -14.0f, 280.0f, 1.1f, 100.0f, 55.0f, 100.0f, 100.0f, 1.1f, 24.0f, 95.0f, 8400.0f } },
    { "Hall", 2, 0, "音乐厅 · 清晰钢琴",
      "减少踏板中低频叠加，保留敲击与和声层次。",
      { 2.15f, 18.0f, 17.0f, 6500.0f, -10.0f, 260.0f, 1.05f, 90.0f, 30.0f, 85.0f, 100.0f, 0.55f, 12.0f, 65.0f, 9500.0f } },
    { "Hall", 2, 0, "音乐厅 · 宽阔钢琴",
      "更慢展开的独奏空间，保留温暖并减少调制摆动。",
      { 3.8f, 24.0f, 23.0f, 5800.0f, -12.0f, 280.0f, 1.18f, 100.0f, 62.0f, 100.0f, 100.0f, 0.7f, 18.0f, 55.0f, 8800.0f } },
    { "Hall", 2, 0, "音乐厅 · 柔和弦乐",
      "连贯的弦乐包围感，适度调制融合声部。",
      { 3.6f, 16.0f, 21.0f, 5400.0f, -12.0f, 280.0f, 1.1f, 100.0f, 68.0f, 100.0f, 100.0f, 0.85f, 26.0f, 75.0f, 8400.0f } },
    { "Hall", 2, 0, "音乐厅 · 室内乐融合",
      "较短、较靠前的公共空间，适合多声部共用。",
      { 1.55f, 12.0f, 15.0f, 6400.0f, -10.0f, 270.0f, 1.0f, 75.0f, 20.0f, 82.0f, 92.0f, 0.45f, 10.0f, 65.0f, 9600.0f } },
    { "Hall", 2, 2, "教堂 · 温暖圣咏",
      "较慢建立并控制低频尾音，适合持续人声与弦乐。",
      { 7.5f, 25.0f, 24.0f, 5200.0f, -12.0f, 270.0f, 1.08f, 100.0f, 65.0f, 100.0f, 100.0f, 0.8f, 24.0f, 75.0f, 8200.0f } },
    { "Hall", 2, 2, "教堂 · 深远穹顶",
      "更长的氛围尾音，适合留白、持续弦乐与合唱。",
      { 10.0f, 35.0f, 22.0f, 4800.0f, -14.0f, 280.0f, 1.02f, 100.0f, 82.0f, 100.0f, 100.0f, 0.55f, 28.0f, 85.0f, 7600.0f } },
    { "Hall", 2, 2, "教堂 · 管风琴圣殿",
      "充沛的中低频厚度与庄严尾音，适合管风琴、圣咏与厚重合成器铺底。",
      { 8.5f, 30.0f, 26.0f, 5000.0f, -12.0f, 260.0f, 1.15f, 100.0f, 75.0f, 100.0f, 100.0f, 0.65f, 26.0f, 55.0f, 7800.0f } },
    { "Chamber", 3, 0, "柔暖回声室 · 自然基准",
      "柔暖细密的回声室基准，适合先判断整体空间。",
      { 2.1f, 15.0f, 22.0f, 6200.0f, -9.0f, 280.0f, 1.08f, 100.0f, 35.0f, 100.0f, 100.0f, 0.6f, 20.0f, 60.0f, 10000.0f } },
    { "Chamber", 3, 0, "柔暖回声室 · 人声包裹",
      "让人声后方形成柔和包裹，保留字头。",
      { 1.85f, 28.0f, 20.0f, 6000.0f, -10.0f, 260.0f, 0.98f, 90.0f, 42.0f, 100.0f, 100.0f, 0.45f, 15.0f, 95.0f, 9400.0f } },
    { "Chamber", 3, 0, "柔暖回声室 · 弦乐余韵",
      "较慢展开的连续尾声，融合弦乐声部。",
      { 2.8f, 18.0f, 24.0f, 6200.0f, -9.0f, 280.0f, 1.12f, 100.0f, 65.0f, 100.0f, 100.0f, 0.4f, 22.0f, 65.0f, 10000.0f } },
    { "Chamber", 3, 1, "石质回声室 · 开阔基准",
      "清晰墙面轮廓与更大的反射跨度。",
      { 2.3f, 12.0f, 21.0f, 7200.0f, -8.0f, 280.0f, 1.02f, 100.0f, 30.0f, 90.0f, 100.0f, 0.55f, 15.0f, 65.0f, 11500.0f } },
    { "Chamber", 3, 1, "石质回声室 · 军鼓轮廓",
      "短尾、鲜明起音和受控的鼓身。",
      { 1.05f, 8.0f, 19.0f, 7500.0f, -8.0f, 240.0f, 0.85f, 80.0f, 15.0f, 80.0f, 95.0f, 0.7f, 12.0f, 105.0f, 11500.0f } },
    { "Chamber", 3, 1, "石质回声室 · 钢琴空间",
      "在敲击轮廓后展开清晰、稳定的空间。",
      { 1.75f, 18.0f, 18.0f, 6600.0f, -8.0f, 260.0f, 0.98f, 95.0f, 45.0f, 100.0f, 100.0f, 0.4f, 12.0f, 75.0f, 10500.0f } },
    };
}

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // The language guards the initialisation of a local static, so concurrent first calls still
    // build one table. It is const from then on, which keeps references to its elements valid.
    static const std::vector<FactoryPreset> presets = []
    {
        std::vector<FactoryPreset> table;
        buildFactoryPresets (table);
        return table;
    }();

    return presets;
}

const FactoryPreset& getFactoryPreset (int index)
{
    const auto& presets = getFactoryPresets();
    // The clamp works on the signed index, before the cast: -1 becomes 0 instead of a huge size_t,
    // and 40 becomes 27, the last of the 28 rows. It relies on the table having at least one row.
    return presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, index)];
}

int getNumFactoryPresets()
{
    // Counts the built list, so the first call may be the one that builds it.
    return (int) getFactoryPresets().size();
}

void buildFactoryPresets (std::vector<FactoryPreset>& presets)
{
    // Includes what the caller already holds, because nothing is cleared: a second call on the
    // same vector would leave 56 entries. Growing may move the storage, so references into a
    // non-empty vector may not survive.
    presets.reserve (presets.size() + std::size (factoryRows));

    // Names and descriptions hold Chinese text, which juce::String's plain char constructor does
    // not read as UTF-8, hence the explicit fromUTF8.
    for (const auto& row : factoryRows)
        presets.push_back (makeFactoryPreset (juce::String::fromUTF8 (row.name), juce::String::fromUTF8 (row.description),
                                              row.categoryName, row.category, row.mode, row.continuous));
}

// Taking the array by reference keeps its length of 15 in the type, so a shorter array does not
// compile.
FactoryPreset makeFactoryPreset (const juce::String& name, const juce::String& description,
                                 const juce::String& categoryName, int category, int mode,
                                 const float (&continuous)[15])
{
    FactoryPreset preset;
    preset.name = name;
    preset.categoryName = categoryName;
    preset.description = description;
    preset.values[ParameterIds::category] = (float) category;
    preset.values[ParameterIds::mode] = (float) mode;

    const auto ids = getContinuousParameterIds();
    // Pairs by index alone: for the first row ids[0] gets 2.39, ids[1] gets 15 and ids[2] gets 24.
    // The ID list has to follow the column order of FactoryRow and hold exactly 15 entries; a
    // longer one would read past the array, a shorter one would leave values out of the map.
    for (int i = 0; i < ids.size(); ++i)
        preset.values[ids[i]] = continuous[i];

    return preset;
}
