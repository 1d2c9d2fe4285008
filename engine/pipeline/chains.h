// Chains: the stage table a mode word makes, and whole chains in one loop for the configurations
// that are common enough to deserve it. A run of such a loop gives every destination pixel exactly
// what the chain's stages give it; only the working span, which is scratch, is left as it was.
// The table's rules are in this header so that the file defining the stages sees the default
// chain as addresses of its own functions: the check before every run then loads none.
#ifndef KELVARON_PIPELINE_CHAINS_H
#define KELVARON_PIPELINE_CHAINS_H

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "pipeline/pipeline.h"
#include "pixels/pixel_words.h"
#include "pixels/platform.h"

// Every stage, in chain order: expands X(name) for each. The public header declares each stage
// with its documentation; stages.cpp defines the stages from this list, so a stage listed here but
// not declared there does not compile, and one declared there but not listed here is never
// defined.
// clang-format off
#define KELVARON_STAGE_LIST(X)                                                        \
    X(stage_z_copy) X(stage_z_add) X(stage_z_sub) X(stage_z_mul)                      \
    X(stage_ztest_above) X(stage_ztest_below)                                         \
    X(stage_rgb_copy)                                                                 \
    X(stage_a_level) X(stage_a_source) X(stage_a_dest)                                \
    X(stage_i_level) X(stage_i_source) X(stage_i_dest)                                \
    X(stage_blend_channels) X(stage_blend_rgb)                                        \
    X(stage_aw_set) X(stage_aw_add) X(stage_aw_sub) X(stage_aw_mul)                   \
    X(stage_iw_set) X(stage_iw_add) X(stage_iw_sub) X(stage_iw_mul) X(stage_iw_blend) \
    X(stage_end) X(stage_z_write)
// clang-format on

namespace kelvaron {

// The stages by their places in the list. Chains are worked out in these numbers, so that the
// compiler can work them out too: not every build lets it compare functions' addresses (sanitizer
// builds do not).
// clang-format off
enum class Stage : uint8_t {
#define KELVARON_STAGE_NUMBER(name) name,
    KELVARON_STAGE_LIST(KELVARON_STAGE_NUMBER)
#undef KELVARON_STAGE_NUMBER
    none
};
// clang-format on

// The function of a stage, as Pipeline::stages holds it. Out of line on purpose: where a stage has
// versions the loader chooses among, an address read from a table is the chosen version, while an
// address the compiler writes into the code may be a stub in front of it. Both the builder and
// is_default_chain take theirs from here, so a default pipeline is always recognised.
SpanStage function_of(Stage stage);

// The stage each value of one mode word field selects, none where it selects none.
class FieldStages {
   public:
    struct Choice {
        uint32_t value;
        Stage stage;
    };

    // `others` is the stage for the non-zero values that no choice names.
    constexpr FieldStages(uint32_t mask, int shift, std::initializer_list<Choice> choices,
                          Stage others = Stage::none)
        : mask_(mask), shift_(shift) {
        std::fill(std::begin(by_index_), std::end(by_index_), Stage::none);
        for (uint32_t index = 1; index <= mask >> shift; ++index) by_index_[index] = others;
        for (const Choice &choice : choices) by_index_[index_in(choice.value)] = choice.stage;
    }

    constexpr Stage operator()(uint32_t mode) const { return by_index_[index_in(mode)]; }

    constexpr bool selects(Stage stage) const {
        return std::find(std::begin(by_index_), std::end(by_index_), stage) != std::end(by_index_);
    }

   private:
    constexpr uint32_t index_in(uint32_t mode) const { return (mode & mask_) >> shift_; }

    uint32_t mask_;
    int shift_;
    Stage by_index_[16];  // as many as a field of four bits has values
};

// The fields in the order of the stages they select. The auxiliary field, which has no stages,
// lies between these two groups; the colour copy is a field of no bits, so every chain has it.
inline constexpr FieldStages kBeforeAux[] = {
    {PIPE_Z_OP_MASK,
     PIPE_Z_OP_SHIFT,
     {{PIPE_Z_COPY, Stage::stage_z_copy},
      {PIPE_Z_ADD, Stage::stage_z_add},
      {PIPE_Z_SUB, Stage::stage_z_sub},
      {PIPE_Z_MUL, Stage::stage_z_mul}}},
    {PIPE_ZTEST_MASK,
     PIPE_ZTEST_SHIFT,
     {{PIPE_ZTEST_ABOVE, Stage::stage_ztest_above}, {PIPE_ZTEST_BELOW, Stage::stage_ztest_below}}},
};
inline constexpr FieldStages kAfterAux[] = {
    {0, 0, {{0, Stage::stage_rgb_copy}}},
    {PIPE_A_MASK,
     PIPE_A_SHIFT,
     {{PIPE_A_LEVEL, Stage::stage_a_level},
      {PIPE_A_SOURCE, Stage::stage_a_source},
      {PIPE_A_DEST, Stage::stage_a_dest}}},
    {PIPE_I_MASK,
     PIPE_I_SHIFT,
     {{PIPE_I_LEVEL, Stage::stage_i_level},
      {PIPE_I_SOURCE, Stage::stage_i_source},
      {PIPE_I_DEST, Stage::stage_i_dest}}},
    // One or two channels go to the stage that reads them from the mode word as it runs.
    {PIPE_BLEND_MASK,
     PIPE_BLEND_SHIFT,
     {{PIPE_BLEND_MASK, Stage::stage_blend_rgb}},
     Stage::stage_blend_channels},
    {PIPE_AW_MASK,
     PIPE_AW_SHIFT,
     {{PIPE_AW_SET, Stage::stage_aw_set},
      {PIPE_AW_ADD, Stage::stage_aw_add},
      {PIPE_AW_SUB, Stage::stage_aw_sub},
      {PIPE_AW_MUL, Stage::stage_aw_mul}}},
    {PIPE_IW_MASK,
     PIPE_IW_SHIFT,
     {{PIPE_IW_SET, Stage::stage_iw_set},
      {PIPE_IW_ADD, Stage::stage_iw_add},
      {PIPE_IW_SUB, Stage::stage_iw_sub},
      {PIPE_IW_MUL, Stage::stage_iw_mul},
      {PIPE_IW_BLEND, Stage::stage_iw_blend}}},
    {PIPE_Z_WRITE_MASK,
     PIPE_Z_WRITE_SHIFT,
     {{0, Stage::stage_end}, {PIPE_Z_WRITE, Stage::stage_z_write}}},
};

// No stage is listed that no mode word selects.
constexpr bool selected_by_a_field(Stage stage) {
    const auto selects = [stage](const FieldStages &field) { return field.selects(stage); };
    return std::any_of(std::begin(kBeforeAux), std::end(kBeforeAux), selects) ||
           std::any_of(std::begin(kAfterAux), std::end(kAfterAux), selects);
}
#define KELVARON_SELECTED(name) \
    static_assert(selected_by_a_field(Stage::name), #name " is selected by no field");
KELVARON_STAGE_LIST(KELVARON_SELECTED)
#undef KELVARON_SELECTED

// A stage table as a rebuild makes it. It is broken, without a final stage, when the mode word's
// auxiliary field is not 0.
struct Chain {
    Stage stages[PIPELINE_MAX_STAGES] = {};
    int count = 0;
    bool broken = false;

    constexpr void append(Stage stage) {
        if (stage != Stage::none) stages[count++] = stage;
    }
};

constexpr Chain chain_for(uint32_t mode) {
    Chain chain;
    for (const FieldStages &field : kBeforeAux) chain.append(field(mode));
    chain.broken = (mode & PIPE_AUX_MASK) != 0;
    if (chain.broken) return chain;
    for (const FieldStages &field : kAfterAux) chain.append(field(mode));
    return chain;
}

// The configuration pipeline_create sets: each setter takes its own fields from this word.
inline constexpr uint32_t kDefaultMode =
    PIPE_Z_COPY | PIPE_ZTEST_ABOVE | PIPE_A_LEVEL | PIPE_I_LEVEL | PIPE_BLEND_MASK | PIPE_Z_WRITE;
inline constexpr Chain kDefaultChain = chain_for(kDefaultMode);

// Whether the pipeline's table is kDefaultChain.
bool is_default_chain(const Pipeline *pipeline);

// That chain over a run: where the source's height is at or above the destination's, the
// destination takes the source colour blended with the pipeline's levels, and its height.
void run_default_chain(Pipeline *pipeline, const Pixel *source, Pixel *destination, int n);

// Whether the pipeline is that chain at full alpha (the default): the destination's colour then
// has no weight in the blend.
bool is_full_alpha_default_chain(const Pipeline *pipeline);

// The colour (r, g, b as in a Pixel's first word, alpha 0) that such a chain gives a destination
// pixel for a source pixel of the given colour.
uint32_t full_alpha_blend(const Pipeline *pipeline, uint32_t source_colour);

// That chain for source pixels of one colour, a pixel at a time: a shape that makes its source
// pixels itself can hand them over without building a run.
class FullAlphaChain {
   public:
    FullAlphaChain(const Pipeline *pipeline, uint32_t source_colour)
        : rgb_(full_alpha_blend(pipeline, source_colour)) {}

    // The destination pixel after a source pixel of height z.
    KELVARON_INLINE void put(Pixel &destination, uint32_t z) const {
        if (z < destination.z) return;
        store_colour(destination, (load_colour(destination) & 0xff000000u) | rgb_);
        destination.z = static_cast<uint16_t>(z);
    }

   private:
    uint32_t rgb_;
};

}  // namespace kelvaron

#endif
