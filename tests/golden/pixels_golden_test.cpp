// Golden digests of the pixel operations: fill, copy and the random source.
#include "golden.h"

namespace golden {
namespace {

// The masks with paths of their own, then any mask, higher bits included.
ChannelMask any_mask(Inputs &in) {
    constexpr ChannelMask kSpecial[] = {0x3f, 0x07, 0x0f, 0x27, 0x10, 0x20, 0x7f, 0x00};
    if (in.one_in(2)) return kSpecial[in.bits() % std::size(kSpecial)];
    return in.between(0, 0xff);
}

// A Surface of random pixels and what the pass works on: the Surface itself or, one time in
// three, a view of a rectangle inside it.
struct Target {
    TestSurface owner;
    SurfacePtr view;

    Target(Inputs &in, int w, int h) : owner(w, h) {
        randomise(in, owner.get());
        if (in.one_in(3)) {
            const int vw = in.between(1, w), vh = in.between(1, h);
            const Rect inside = {in.between(0, w - vw), in.between(0, h - vh), vw, vh};
            view.reset(surface_create_view(owner.get(), &inside));
        }
    }
    Surface *get() const { return view ? view.get() : owner.get(); }
};

TEST(Golden, Fill) {
    const uint64_t digest = digest_of(0xf111, [](Inputs &in, Digest &d) {
        const int w = in.between(1, 40), h = in.between(1, 30);
        const Target t(in, w, h);
        const ChannelMask mask = any_mask(in);
        const Pixel value = in.pixel();
        if (in.one_in(5)) {
            surface_fill(mask, t.get(), nullptr, &value);
        } else {
            Rect r = in.rect(t.get()->w, t.get()->h);
            surface_fill(mask, t.get(), &r, &value);
            d.add(r);
        }
        d.surface(t.owner.get());
    });
    expect_golden("fill", digest, 0xa3fd30ba31441650);
}

TEST(Golden, Copy) {
    const uint64_t digest = digest_of(0xc0b1, [](Inputs &in, Digest &d) {
        const int w = in.between(1, 40), h = in.between(1, 30);
        const Target source(in, w, h);
        const int wider = in.between(0, 6), taller = in.between(0, 6);
        const Target destination(in, w + wider, h + taller);
        const Surface *from = source.get();
        Surface *to = destination.get();
        const ChannelMask mask = any_mask(in);

        // The destination area must lie inside the destination: place the clipped rectangle
        // where it fits.
        const bool whole = in.one_in(5);
        Rect r = whole ? Rect{0, 0, from->w, from->h} : in.rect(from->w, from->h);
        Rect clipped = r;
        const bool any = rect_clip(&clipped, from->w, from->h);
        const int fit_w = any ? to->w - clipped.w : to->w, fit_h = any ? to->h - clipped.h : to->h;
        if (fit_w < 0 || fit_h < 0) return;  // a view too small for this rectangle
        const int dx = in.between(0, fit_w), dy = in.between(0, fit_h);
        surface_copy(mask, from, whole ? nullptr : &r, to, dx, dy);
        d.add(r);
        d.surface(destination.owner.get());
        d.surface(source.owner.get());
    });
    expect_golden("copy", digest, 0xd1e269347a62fcf1);
}

TEST(Golden, RandomSource) {
    ContextPtr context(context_create());
    const uint64_t digest = digest_of(0x5eed, [&](Inputs &in, Digest &d) {
        RenderContext *c = context.get();
        // Three cases in four restart the generators; the rest carry on where the last stopped.
        if (!in.one_in(4)) context_reseed(c, in.real_or_extreme(-0.5f, 1.5f));
        d.add(c->balance);
        for (int draws = in.between(1, 40); draws > 0; --draws) {
            const uint32_t n = in.one_in(3) ? static_cast<uint32_t>(in.bits())
                                            : static_cast<uint32_t>(in.between(0, 1000));
            d.add(random_below(c, n));
        }
        d.add(c->lcg_state);
        d.add(c->pm_state);
    });
    expect_golden("random source", digest, 0x70c393830fa4d1e2);
}

}  // namespace
}  // namespace golden
