/*
 * Compiles and runs shaders from embedded files and from source strings, and checks what they
 * draw, which programs are compiled or loaded from disk, and how mistakes are reported. Helpers
 * first choose a manageable set of keyword variants, which one test uses to build every embedded
 * shader. The others mostly evaluate a material to a single colour whose channels carry the values
 * under test, or count compilations around a draw. The tests of kept programs also change the
 * files on disk between draws.
 */
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/ComputeShader.h"
#include "engine/graphics/gl/Effect.h"
#include "tests/engine/graphics/Shaders.h"
#include "tests/support/Allocations.h"

#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <set>

namespace test {
namespace {

using namespace engine;
using testing::ElementsAre, testing::HasSubstr, testing::ThrowsMessage;
using Keywords = gl::Effect::Keywords;

/// Variants in which every choice of each group (none, or one of its keywords) meets every choice of every other group
/// at least once: each variant is made greedily, from a pair not yet met, choosing for each other group in turn the
/// keyword that meets the most pairs not yet met with the groups chosen so far.
std::set<Keywords> AllPairsOf(const std::vector<std::vector<Keywords>>& groups) {
    // Choice 0 of each group stands for none of its keywords, so a group of two keywords has three
    // choices.
    std::vector<std::vector<Keywords>> choices;
    for (const std::vector<Keywords>& group : groups) {
        choices.push_back({0});
        choices.back().insert(choices.back().end(), group.begin(), group.end());
    }
    const std::size_t count = choices.size();
    // Pairs of groups i < j with a choice of each, by index.
    using Pair = std::array<std::size_t, 4>;
    // Holds the pairs still to be covered, with the lower group first. Two groups of one keyword
    // each give four pairs, and so the four variants 0, 1, 2 and 3.
    std::set<Pair> unmet;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            for (std::size_t a = 0; a < choices[i].size(); ++a) {
                for (std::size_t b = 0; b < choices[j].size(); ++b)
                    unmet.insert({i, a, j, b});
            }
        }
    }
    // Puts the lower group first, as in unmet; a pair looked up the other way round would not be
    // found.
    const auto pairOf = [](std::size_t i, std::size_t a, std::size_t j, std::size_t b) {
        return i < j ? Pair{i, a, j, b} : Pair{j, b, i, a};
    };
    std::set<Keywords> variants;
    // Ends because each round erases at least the pair it was seeded with.
    while (!unmet.empty()) {
        constexpr std::size_t kOpen = std::numeric_limits<std::size_t>::max();
        std::vector<std::size_t> pick(count, kOpen);
        // A reference into the set, so it may be used only until the erasing further down.
        const Pair& seed = *unmet.begin();
        pick[seed[0]] = seed[1];
        pick[seed[2]] = seed[3];
        for (std::size_t k = 0; k < count; ++k) {
            if (pick[k] != kOpen)
                continue;
            // If no choice meets an open pair, the group stays at none. A tie keeps the earlier
            // choice, because a later one has to meet strictly more.
            std::size_t best = 0;
            std::size_t bestMet = 0;
            for (std::size_t c = 0; c < choices[k].size(); ++c) {
                std::size_t met = 0;
                // The group being chosen is itself still open, so it is skipped here together with
                // the groups not yet picked.
                for (std::size_t m = 0; m < count; ++m)
                    met += pick[m] != kOpen && unmet.contains(pairOf(k, c, m, pick[m])) ? 1 : 0;
                if (met > bestMet)
                    std::tie(best, bestMet) = std::pair(c, met);
            }
            pick[k] = best;
        }
        Keywords variant = 0;
        for (std::size_t k = 0; k < count; ++k) {
            // One choice is taken from each group, so a variant cannot hold two keywords of the
            // same group.
            variant |= choices[k][pick[k]];
            // With m above k the key already has the order used in unmet.
            for (std::size_t m = k + 1; m < count; ++m)
                unmet.erase({k, pick[k], m, pick[m]});
        }
        variants.insert(variant);
    }
    return variants;
}

/// Every combination of the keywords while those are few; otherwise every pair of choices of two groups, and each
/// keyword alone and with all the other groups on.
std::set<Keywords> VariantsOf(const std::vector<std::vector<Keywords>>& groups) {
    constexpr std::size_t kFew = 64;
    std::set<Keywords> all{0};
    for (const std::vector<Keywords>& group : groups) {
        // Walks a copy, because keywords inserted into the set being walked could be visited too
        // and would then combine with others of their own group.
        for (const Keywords earlier : std::set(all)) {
            for (const Keywords keyword : group)
                all.insert(earlier | keyword);
        }
        // Stops before the product grows large; the size, now above the limit, also sends the
        // function on to the pairs below. Groups of one, two, three and one keywords give 2 * 3 *
        // 4 * 2 = 48 and are still listed in full.
        if (all.size() > kFew)
            break;
    }
    if (all.size() <= kFew)
        return all;

    // Takes the first keyword of each group to stand for that group being on, so no group may be
    // empty.
    Keywords allOn = 0;
    for (const std::vector<Keywords>& group : groups)
        allOn |= group.front();
    std::set<Keywords> some = AllPairsOf(groups);
    some.insert(0);
    for (const std::vector<Keywords>& group : groups) {
        // The other groups stay on while this one is off. The keyword is then tried alone, left
        // out, and together with all of them.
        const Keywords others = allOn & ~group.front();
        for (const Keywords keyword : group)
            some.insert({keyword, others, others | keyword});
    }
    return some;
}

// Throws if the folder does not exist. The set gives a fixed order, so two listings can be
// compared directly.
std::set<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::set<std::filesystem::path> found;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        found.insert(file.path());
    return found;
}

TEST(ShaderVariants, AllPairsMeetEveryChoiceOfEachGroupWithEveryChoiceOfEveryOther) {
    // Four groups of one, two, three and one keywords: a bit each.
    const std::vector<std::vector<Keywords>> groups{{1}, {2, 4}, {8, 16, 32}, {64}};
    const std::set<Keywords> variants = AllPairsOf(groups);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        for (std::size_t j = i + 1; j < groups.size(); ++j) {
            // Starts with 0, so that the choice of no keyword is checked against the other groups
            // too.
            std::vector<Keywords> a{0}, b{0};
            a.insert(a.end(), groups[i].begin(), groups[i].end());
            b.insert(b.end(), groups[j].begin(), groups[j].end());
            // Comparing under the whole group's mask also demands that no other keyword of the
            // group is on.
            const Keywords maskA = std::accumulate(groups[i].begin(), groups[i].end(), Keywords{0}, std::bit_or());
            const Keywords maskB = std::accumulate(groups[j].begin(), groups[j].end(), Keywords{0}, std::bit_or());
            for (const Keywords x : a) {
                for (const Keywords y : b) {
                    EXPECT_TRUE(
                        std::ranges::any_of(variants, [&](Keywords v) { return (v & maskA) == x && (v & maskB) == y; }))
                        << x << " with " << y;
                }
            }
        }
    }
    // Each variant holds at most one keyword of each group, and far fewer are needed than every combination (48).
    for (const Keywords v : variants) {
        // 6 is the group of 2 and 4, and 56 the group of 8, 16 and 32; the other two groups have a
        // single bit.
        EXPECT_LE(std::popcount(v & 6u), 1);
        EXPECT_LE(std::popcount(v & 56u), 1);
    }
    // The groups with three and four choices alone need 12 variants, so a bound of 16 leaves the
    // greedy choice little room for waste.
    EXPECT_LE(variants.size(), 16u);
}

using ShaderTree = GraphicsTest;

TEST_F(ShaderTree, EveryVariantCompiles) {
    int files = 0;
    for (const gl::SourceFile& source : gl::EmbeddedShaderFiles()) {
        // These files are included by others and are no shaders on their own.
        if (source.path.ends_with(".glsl"))
            continue;
        ++files;
        // Caught file by file, so one broken shader does not keep the files after it from being
        // tried.
        try {
            gl::Effect effect(source);
            EXPECT_TRUE(gl::Effect::Find(effect.file().name));
            for (int pass = 0; pass < effect.passCount(); ++pass) {
                for (const Keywords keywords : VariantsOf(effect.KeywordGroups(pass)))
                    effect.GetProgram(pass, keywords);
                effect.GetProgram(pass, gl::Effect::kInstanced);
            }
        } catch (const ShaderError& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // Without this the test would pass on an empty list of embedded files.
    EXPECT_GT(files, 0);
}

using ShaderTest = GraphicsTest;

TEST_F(ShaderTest, MistakesInDirectivesNameFileAndLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"@shader \"A\"\n\n@cull sideways", "source:3: 'sideways'"},
        {"@shader \"A\"\n@blend one", "source:2: a value is missing"},
        {"@shader \"A\"\n@depthWrite on off", "source:2: 'off'"},
        {"@shader \"A\"\n@queue opaque+x", "source:2: 'x' is not a number"},
        {"@shader \"A\"\n@kernel K", "source:2: '@kernel'"},
        {"@shader \"A\"\n#include \"nowhere.glsl\"", "source:2: there is no file"},
        {"void main() {}", "@shader or @compute is missing"},
    };
    for (const auto& mistake : cases)
        EXPECT_THAT([&] { Shader::FromSource(mistake.first); }, ThrowsMessage<ShaderError>(HasSubstr(mistake.second)));
}

TEST_F(ShaderTest, DriverErrorsAreTracedThroughIncludesAndCompiledOnce) {
    // outer.glsl includes itself, and inner.glsl is reached twice. Were it pasted in twice, the
    // driver would also complain that fine is declared again, which the check below rules out.
    const gl::SourceFile includes[] = {{"engine/prelude.glsl", "precision highp float;"},
                                       {"outer.glsl", "#include \"inner.glsl\"\n#include \"outer.glsl\""},
                                       {"inner.glsl", "float fine;\n\nfloat broken = unknown;"}};
    const auto file = gl::ShaderFile::Parse(
        {"a.shader", "@shader \"A\"\n#include \"outer.glsl\"\n#include \"inner.glsl\"\nvoid main() {}"}, includes);
    EXPECT_THAT(
        [&] { gl::Program(file, file.passes[0], {}); },
        ThrowsMessage<ShaderError>(testing::AllOf(HasSubstr("inner.glsl:3:"), testing::Not(HasSubstr("fine")))));

    const auto broken = ScreenMaterial("void main() {\no_Color = unknown;\n}");
    const auto draw = [&] {
        // The mistake is on the second line of the body given above, and five lines come before
        // that body in the full source.
        EXPECT_THAT([&] { Evaluate(broken); }, ThrowsMessage<ShaderError>(HasSubstr("source:7:")));
    };
    draw();
    // The failure is remembered: the second draw raises the same error without compiling anything.
    EXPECT_EQ(Count(draw).programsCompiled, 0);
}

TEST_F(ShaderTest, ALinkedProgramIsLoadedFromTheDriversBinaryAfterwardsAndADamagedOneIsCompiledAgain) {
    // Makes a new shader each time, with blue written into its source, so another blue means
    // another program. Returns how many programs were compiled and how many were loaded from disk.
    const auto drawnWith = [&](float blue) {
        const auto material = ScreenMaterial(
            fmt::format("uniform float a;\nvoid main() {{ o_Color = vec4(a, 0.25, {:.2f}, 1.0); }}", blue));
        material->SetFloat("a", 0.75f);
        Color colour;
        const GraphicsCounters counted = Count([&] { colour = Evaluate(material); });
        EXPECT_EQ(colour, Color(0.75f, 0.25f, blue, 1));
        return std::pair(counted.programsCompiled, counted.programsLoaded);
    };
    const auto drawn = [&] { return drawnWith(0.5f); };
    const auto files = [&] { return FilesIn(data.path() / "programs"); };
    EXPECT_EQ(drawn(), std::pair(1UL, 0UL));
    ASSERT_EQ(files().size(), 1U);
    EXPECT_EQ(drawn(), std::pair(0UL, 1UL)) << "a new shader of the same source";

    const std::filesystem::path kept = *files().begin();
    // One byte short is enough for the file to be rejected, and compiling again replaces it with a
    // whole one.
    std::filesystem::resize_file(kept, std::filesystem::file_size(kept) - 1);
    EXPECT_EQ(drawn(), std::pair(1UL, 0UL));
    EXPECT_EQ(drawn(), std::pair(0UL, 1UL)) << "kept anew";

    // A length in the head beyond the file's is refused before anything of that length is made.
    std::string bytes;
    {
        std::ifstream in(kept, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string huge = bytes;
    const std::uint32_t length = 0xfffffff0;
    // Overwrites the four bytes at offset 8 with a length of almost 4 GiB.
    std::memcpy(huge.data() + 8, &length, sizeof(length));
    std::ofstream(kept, std::ios::binary | std::ios::trunc) << huge;
    test::Allocations::ResetLargest();
    EXPECT_EQ(drawn(), std::pair(1UL, 0UL));
    // The largest single allocation stays below 256 MiB, which shows that the false length was not
    // believed.
    EXPECT_LT(test::Allocations::Largest(), std::size_t{1} << 28);

    // Another program's file under this one's name is not linked in its place.
    EXPECT_EQ(drawnWith(0.25f), std::pair(1UL, 0UL));
    ASSERT_EQ(files().size(), 2U);
    // Puts the first program's file in place of the second's. Had it been linked, blue would come
    // out as 0.5 instead of 0.25 and the colour check would fail too.
    for (const std::filesystem::path& file : files())
        if (file != kept)
            std::filesystem::copy_file(kept, file, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(drawnWith(0.25f), std::pair(1UL, 0UL));
}

TEST_F(ShaderTest, AProgramIsKeptWithoutTouchingWhatOtherProcessesAreWritingBesideIt) {
    const auto drawn = [&] {
        const auto material = ScreenMaterial("void main() { o_Color = vec4(0.5, 0.25, 0.75, 1.0); }");
        const GraphicsCounters counted = Count([&] { EXPECT_EQ(Evaluate(material), Color(0.5f, 0.25f, 0.75f, 1)); });
        return std::pair(counted.programsCompiled, counted.programsLoaded);
    };
    const auto files = [&] { return FilesIn(data.path() / "programs"); };
    EXPECT_EQ(drawn(), std::pair(1UL, 0UL));
    ASSERT_EQ(files().size(), 1U);
    const std::filesystem::path kept = *files().begin();

    // Half written by two other processes, under names of their own, as this one compiles the same program again.
    const std::array others{std::filesystem::path(kept.string() + ".part"),
                            std::filesystem::path(kept.string() + ".1-0.part")};
    for (const auto& other : others)
        std::ofstream(other, std::ios::binary) << "half";
    // Forces a compilation and a new write while the two foreign files lie beside it.
    std::filesystem::remove(kept);
    EXPECT_EQ(drawn(), std::pair(1UL, 0UL));
    EXPECT_EQ(files(), (std::set{kept, others[0], others[1]})) << "nothing of this process's is left besides";
    // Each still holds the four bytes of "half", so neither was overwritten, extended or cut.
    for (const auto& other : others)
        EXPECT_EQ(std::filesystem::file_size(other), 4U) << other;
    EXPECT_EQ(drawn(), std::pair(0UL, 1UL));
}

TEST_F(ShaderTest, ValueComesFromMaterialThenGlobalsThenDefault) {
    const auto material = ScreenMaterial(R"(@default a 1
        @property b 2
        uniform float a, b, c;
        void main() { o_Color = vec4(a, b, c, 0.0); })");
    // Copied before any value is set, so it shows later that setting one material does not change
    // the other.
    const auto other = Create<Material>(material);
    EXPECT_EQ(Evaluate(material), Color(1, 2, 0, 0));
    Shader::globals().SetFloat("a", 3);
    Shader::globals().SetFloat("b", 3);
    // The global 3 beats the @default of a, but not the @property of b, which counts as the
    // material's own value. In the first evaluation c was set nowhere and read as 0.
    EXPECT_EQ(Evaluate(material), Color(3, 2, 0, 0));
    material->SetFloat("a", 4);
    material->SetFloat("c", 5);
    EXPECT_EQ(Evaluate(material), Color(4, 2, 5, 0));
    EXPECT_EQ(Evaluate(other), Color(3, 2, 0, 0)) << "The two share a program, but no values.";
}

TEST_F(ShaderTest, NumbersTakeTheUniformsType) {
    const auto material = ScreenMaterial(R"(uniform uint big; uniform bool flag; uniform int whole;
        uniform vec3 triples[3]; uniform mat4 matrix;
        void main() { o_Color = vec4(big & 7u, flag ? whole : 0, triples[1].y + triples[2].x, matrix[3].y); })");
    // Too fine for a float, which at this size has steps of 128 and would lose the 5. The shader's
    // & 7 therefore gives 5 only if the number arrived as an integer.
    material->SetInt("big", (1 << 30) + 5);
    material->SetInt("flag", 1);
    // Cut towards zero, to -7, and not rounded to -8.
    material->SetFloat("whole", -7.9f);
    // Six floats fill two of the three vectors. triples[1].y is 5, and triples[2] stays zero.
    material->SetFloatArray("triples", std::array{1.f, 2.f, 3.f, 4.f, 5.f, 6.f});
    material->SetMatrix("matrix", TRS({7, 8, 9}, kNoRotation, Vec3(1)));
    EXPECT_EQ(Evaluate(material), Color(5, -7, 5, 8));
}

TEST_F(ShaderTest, KeywordsChooseTheVariant) {
    const auto material = ScreenMaterial(R"(@keywords A B
        @keywords C
        void main() {
            o_Color = vec4(0.0);
        #ifdef A
            o_Color.r = 1.0;
        #endif
        #ifdef B
            o_Color.g = 1.0;
        #endif
        #ifdef C
            o_Color.b = 1.0;
        #endif
        })");
    material->EnableKeyword("B");
    Shader::globals().EnableKeyword("C");
    EXPECT_EQ(Evaluate(material), Color(0, 1, 1, 0));
    // A and B belong to one group and both are on now; the one listed first wins, so green
    // disappears.
    material->EnableKeyword("A");
    Shader::globals().DisableKeyword("C");
    EXPECT_EQ(Evaluate(material), Color(1, 0, 0, 0));
}

TEST_F(ShaderTest, ReleasedTextureCountsAsNotSet) {
    const auto material = ScreenMaterial(R"(@default _Tex white
        uniform sampler2D _Tex; uniform vec4 _Tex_TexelSize;
        void main() { o_Color = vec4(texture(_Tex, v_Uv).rgb, _Tex_TexelSize.z); })");
    const RenderTextureDesc desc{.width = 16, .height = 2};
    const auto temporary = RenderTexture::GetTemporary(desc);
    Graphics::Blit(nullptr, temporary);
    material->SetTexture("_Tex", temporary);
    // A blit from no source left the texture black, and _Tex_TexelSize.z carries its width of 16.
    EXPECT_EQ(Evaluate(material), Color(0, 0, 0, 16));

    RenderTexture::ReleaseTemporary(temporary);
    // A temporary of the same description may get the released storage back. The material must
    // still fall to its white default and not show the new owner's picture.
    const TemporaryTexture sameStorage(desc);
    EXPECT_EQ(Vec3(Evaluate(material)), Vec3(1));
}

TEST_F(ShaderTest, ReleasedBufferCountsAsNotSet) {
    const auto material = ScreenMaterial(R"(layout(std430, binding = 0) readonly buffer Values { float values[]; };
        void main() { o_Color = vec4(values[0]); })");
    const auto global = Create<ComputeBuffer>(1, 4);
    global->SetData(std::array<float, 1>{0.25f});
    Shader::globals().SetBuffer("values", global);
    const auto own = Create<ComputeBuffer>(1, 4);
    own->SetData(std::array<float, 1>{0.5f});
    material->SetBuffer("values", own);
    // The material's own buffer comes before the global one. As each is destroyed the next in line
    // takes over, and in the end zeros.
    EXPECT_EQ(Evaluate(material), Color(0.5f));

    DestroyImmediate(own);
    EXPECT_EQ(Evaluate(material), Color(0.25f)) << "the global, as if the material had none";
    DestroyImmediate(global);
    EXPECT_EQ(Evaluate(material), kNothing) << "then zeros";
}

TEST_F(ShaderTest, MaterialOutlivesItsShaderObject) {
    const auto material = MakeMaterial("Util/ClearWithColor");
    material->SetColor("clearColor", kRed);
    // The material still draws with its colour afterwards, and asking it for its shader gives the
    // same object that a search by name finds.
    DestroyImmediate(material->shader());
    EXPECT_EQ(Evaluate(material), kRed);
    EXPECT_EQ(material->shader(), Shader::Find("Util/ClearWithColor"));
    EXPECT_EQ(Shader::Find("ZIZ/Util/ClearWithColor"), material->shader()) << "one file, two names, one shader";
    EXPECT_FALSE(Shader::Find("Engine/Skin")) << "That is a compute shader.";
}

TEST_F(ShaderTest, KernelsShareNumbersButNotBindings) {
    const auto shader = ComputeShader::FromSource(R"(@compute "Test"
        uniform int factor;
        layout(std430, binding = 2) buffer Values { int values[]; };
        @kernel Fill 2
        void main() { values[gl_GlobalInvocationID.x] = int(gl_GlobalInvocationID.x) * factor; }
        @kernel Paint
        layout(rgba32f, binding = 1) writeonly uniform image3D volume;
        void main() { imageStore(volume, ivec3(gl_GlobalInvocationID), vec4(values[gl_GlobalInvocationID.z] + factor)); })");
    const int fill = shader->FindKernel("Fill");
    const int paint = shader->FindKernel("Paint");
    const auto values = Create<ComputeBuffer>(5, 4);
    const auto volume = Create<RenderTexture>(
        RenderTextureDesc{.width = 1, .height = 1, .format = TextureFormat::RGBAFloat, .volumeDepth = 4});
    shader->SetInt("factor", 3);
    shader->SetBuffer(fill, "values", values);
    // The Fill kernel does not use volume; setting it there must neither fail nor bind it for
    // Paint.
    shader->SetTexture(fill, "volume", volume);
    shader->SetTexture(paint, "volume", volume);

    shader->Dispatch(fill, 2);
    // Two groups of two make four invocations, so the fifth element keeps its zero.
    EXPECT_THAT(values->GetData<int>(), ElementsAre(0, 3, 6, 9, 0));
    shader->Dispatch(paint, 1, 1, 3);
    // The values buffer was set for Fill alone, so Paint reads zero from it and adds the shared
    // factor 3. Three groups reach slices 0 to 2, which leaves slice 3 untouched.
    EXPECT_EQ(ReadPixels(volume, 2).center(), Color(3));
    EXPECT_EQ(ReadPixels(volume, 3).center(), Color(0));
    shader->SetBuffer(paint, "values", values);
    shader->Dispatch(paint, 1, 1, 3);
    // With the buffer bound, slice 2 gets values[2] + factor = 6 + 3.
    EXPECT_EQ(ReadPixels(volume, 2).center(), Color(9));

    EXPECT_EQ(shader->FindKernel("Other"), -1);
    EXPECT_ANY_THROW(shader->Dispatch(-1, 1));
    // Six numbers do not fit into a buffer of five.
    EXPECT_THROW(values->SetData(std::array<int, 6>{}), OutOfRangeError);
}

TEST_F(ShaderTest, WhatAKernelWritesWithoutABufferIsLost) {
    const auto shader = ComputeShader::FromSource(R"(@compute "Test"
        layout(std430, binding = 0) buffer Values { int values[]; };
        layout(std430, binding = 1) buffer Copy { int copy[]; };
        @kernel Scribble 4
        void main() { values[gl_GlobalInvocationID.x] = 7; }
        @kernel Read 4
        void main() { copy[gl_GlobalInvocationID.x] = values[gl_GlobalInvocationID.x]; })");
    const auto copy = Create<ComputeBuffer>(4, 4);
    // Filled with ones so that the zeros expected at the end prove that Read really wrote them.
    copy->SetData(std::array<int, 4>{1, 1, 1, 1});
    // No buffer is set for values, so the sevens must vanish and not show up when Read looks at
    // the same unset name.
    shader->Dispatch(shader->FindKernel("Scribble"), 1);
    shader->SetBuffer(shader->FindKernel("Read"), "copy", copy);
    shader->Dispatch(shader->FindKernel("Read"), 1);
    EXPECT_THAT(copy->GetData<int>(), ElementsAre(0, 0, 0, 0)) << "a missing buffer still reads as zeros";
}

TEST_F(ShaderTest, FragmentsCountIntoARandomWriteSlot) {
    const auto material = ScreenMaterial(R"(layout(std430, binding = 3) buffer Counter { uint count; };
        void main() { o_Color = vec4(atomicAdd(count, 1u)); })");
    const auto counter = Create<ComputeBuffer>(1, 4);
    counter->SetCounterValue(100);
    // The slot number matches binding = 3 in the shader.
    Graphics::SetRandomWriteTarget(3, counter);
    Graphics::Blit(nullptr, MakeTarget(8), material);
    Graphics::Fence().Wait();
    Graphics::ClearRandomWriteTargets();
    Graphics::Blit(nullptr, MakeTarget(8), material);
    // The target's 8 * 8 fragments each add one to the initial 100. The second blit runs after the
    // slots were cleared and so adds nothing.
    EXPECT_THAT(counter->GetData<int>(), ElementsAre(164));
}

} // namespace
} // namespace test
