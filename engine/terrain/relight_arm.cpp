// The relighting's row kernel for the ARMv4T class (relight_arm.h): light_part of relight.cpp
// for the demo's lighting (an unlit surface, slope shading whose far cells get the floor, a
// falling shadow line, one blend), written out by hand. Each pixel takes the steps the C loop
// takes, in the same integer arithmetic (light_rules.h has the rules and their proofs):
//   cell       rise = z(below-right) - z; near facing the sun when (rise - near_low) >> 13 is 0,
//              which calls kelvaron_careful_factor and scales the unlit intensity by it; else the
//              unlit intensity 256 becomes the common intensity, any other is scaled by the floor
//              ((i × floor) << 8 >> 16);
//   shadow     line = level + slope; ground at or above it is lit and starts the line again
//              (level = z); else level = line and depth = line - z, and the common intensity's
//              shadow is (e - depth) >> 6 for its run's entry e where that is not negative, else
//              from its shallow depths' table below that table's end; any other from
//              kelvaron_shadow_apart;
//   blend      below the blend's height by d: f = min(weight + (d × per_step >> 16), 256); the
//              intensity i + ((I - i) × f >> 8), arithmetic shift (mixed_one); the ground's colour
//              from its table by f, any other colour mixed as mix() mixes it, red and blue side by
//              side, green as the intensity;
//   store      each pixel's two words with one store of both, after the next pixel's reads.
// Registers through the loop: r4 the unlit pixel, r7 the light word below-right of it, r8 the
// pending pixel's place in lit, r9 the diagonal's level, r10 the run's end, r11 near_low, r5 and
// r6 the pending pixel (then i and z while a pixel is worked out), r0 the colour, r1 the light
// word, r2, r3, r12 and lr for the rest. The walk's other numbers are copied to the stack, at their
// offset in FarCells less 36; the kernel keeps FarCells' address at [sp, #64], a colour across
// calls at [sp, #68] and red and blue's mask at [sp, #72]. Calls out of the loop keep r4 to r11, as
// the procedure call standard has them kept.
#include "terrain/relight_arm.h"

#if KELVARON_ARM_KERNELS
asm(R"(
    .text
    .arm
    .syntax unified
    .align  2
    .global kelvaron_light_far_cells
    .hidden kelvaron_light_far_cells
    .type   kelvaron_light_far_cells, %function
kelvaron_light_far_cells:
    push    {r4-r11, lr}
    sub     sp, sp, #76
    str     r0, [sp, #64]
    add     r1, r0, #36             @ the walk's numbers, onto the stack
    ldmia   r1, {r2-r9, r12, lr}
    stmia   sp, {r2-r9, r12, lr}
    add     r1, r0, #76
    ldmia   r1, {r2-r7}
    add     r1, sp, #40
    stmia   r1, {r2-r7}
    ldmia   r0, {r4, r10}           @ from, from_end
    ldr     r7, [r0, #8]
    ldr     r8, [r0, #12]
    ldr     r9, [r0, #16]
    ldr     r11, [r0, #32]
    add     r7, r7, #12             @ the light word of the pixel below-right
    ldr     r3, [r0, #20]           @ the pending pixel, stored first
    ldr     r5, [r0, #24]
    ldr     r6, [r0, #28]
    stmia   r3, {r5, r6}
    mov     r3, #0xff               @ red and blue's mask, beside the walk's numbers
    orr     r3, r3, #0xff0000
    str     r3, [sp, #72]
    ldmia   r4!, {r0, r1}           @ the first pixel's colour and light
    ldr     r2, [r7], #8
    b       .Lpixel

.Lloop:
    ldmia   r4!, {r0, r1}           @ colour, light
    ldr     r2, [r7], #8            @ the light below-right
    stmia   r8!, {r5, r6}           @ the pixel before, after this one's reads
.Lpixel:
    mov     r6, r1, lsr #16         @ z
    rsb     r3, r6, r2, lsr #16     @ the cell's rise along the light
    sub     r3, r3, r11
    movs    r3, r3, lsr #13
    beq     .Lnear
    mov     r5, r1, lsl #16
    cmp     r5, #0x01000000
    bne     .Lother
    ldr     lr, [sp, #0]            @ slope
    ldr     r3, [r9]                @ level
    ldr     r2, [sp, #12]           @ the blend's height
    add     r3, r3, lr              @ line
    ldr     lr, [sp, #8]            @ the common intensity's runs
    cmp     r3, r6
    ble     .Llit_common
    sub     r12, r3, r6             @ depth
.Ltable:                            @ r3 the line, r12 depth, lr the runs
    mov     r1, r12, lsr #6
    ldr     lr, [lr, r1, lsl #2]
    str     r3, [r9], #4
    subs    lr, lr, r12
    bmi     .Lapart_common
    mov     r5, lr, lsr #6
.Lshaded:
    subs    r2, r2, r6              @ depth below the blend
    bmi     .Labove
    ldr     lr, [sp, #16]           @ per_step
    ldr     r3, [sp, #20]           @ weight
    mul     r2, lr, r2
    add     r2, r3, r2, lsr #16     @ f
    cmp     r2, #256
    movhi   r2, #256
    ldr     lr, [sp, #24]           @ the blend's intensity
    ldr     r3, [sp, #36]           @ the ground's colour
    sub     lr, lr, r5
    mul     lr, r2, lr
    cmp     r0, r3
    add     r5, r5, lr, asr #8      @ i mixed
    bne     .Lmix
    ldr     r3, [sp, #40]           @ the ground's colour by weight
    orr     r6, r5, r6, lsl #16     @ the light word
    ldr     r5, [r3, r2, lsl #2]    @ the colour
.Lnext:
    cmp     r4, r10
    bne     .Lloop
    ldr     r0, [sp, #64]           @ the last pixel is left pending
    str     r8, [r0, #20]
    str     r5, [r0, #24]
    str     r6, [r0, #28]
    add     sp, sp, #76
    pop     {r4-r11, lr}
    bx      lr

.Llit_common:                       @ the unlit intensity through a far cell: the common one
    ldr     r5, [sp, #4]
.Llit:                              @ the line starts again from this ground
    str     r6, [r9], #4
    ldr     r2, [sp, #12]
    b       .Lshaded

.Labove:                            @ above the blend: as it is
    orr     r6, r5, r6, lsl #16
    mov     r5, r0
    b       .Lnext

.Lmix:                              @ a colour other than the ground's
    ldr     r3, [sp, #72]
    ldr     r12, [sp, #28]          @ the blend's red and blue
    and     r1, r0, r3              @ the pixel's red and blue
    sub     r12, r12, r1
    mov     r1, r1, lsl #8
    mla     r1, r12, r2, r1
    and     r1, r3, r1, lsr #8
    mov     r3, r0, lsr #8
    and     r3, r3, #0xff           @ green
    ldr     r12, [sp, #32]
    and     r0, r0, #0xff000000     @ alpha
    sub     r12, r12, r3
    mul     r12, r2, r12
    orr     r0, r0, r1
    add     r3, r3, r12, asr #8
    orr     r0, r0, r3, lsl #8
    orr     r6, r5, r6, lsl #16
    mov     r5, r0
    cmp     r4, r10
    bne     .Lloop
    b       .Lnext

.Lapart_common:                     @ the common intensity at a depth its runs do not hold
    ldr     r1, [sp, #60]           @ the shallow depths' end
    ldr     r5, [sp, #56]
    cmp     r12, r1
    bhs     .Ldeep
    add     r5, r5, r12, lsl #1
    ldrh    r5, [r5]
    b       .Lshaded
.Ldeep:
    ldr     r5, [sp, #4]
.Lapart:                            @ a shadow the runs do not hold: r5 the intensity, r12 depth
    str     r0, [sp, #68]
    ldr     r0, [sp, #48]
    mov     r1, r5
    mov     r2, r12
    bl      kelvaron_shadow_apart
    mov     r5, r0
    ldr     r0, [sp, #68]
    ldr     r2, [sp, #12]
    b       .Lshaded

.Lnear:                             @ a cell near facing the sun
    str     r0, [sp, #68]
    ldr     r0, [sp, #44]
    sub     r1, r4, #8              @ its top-left corner, this pixel
    sub     r2, r7, #20             @ its bottom-left corner
    bl      kelvaron_careful_factor
    ldr     r1, [r4, #-4]
    mov     r5, r1, lsl #16
    mov     r5, r5, lsr #16
    mul     r5, r0, r5
    mov     r5, r5, lsl #8
    mov     r5, r5, lsr #16
    ldr     r0, [sp, #68]
    b       .Lany

.Lother:                            @ a far cell's unlit intensity other than 256 (r5: it << 16)
    ldr     r3, [sp, #52]           @ floor
    mov     r5, r5, lsr #16
    mul     r5, r3, r5
    mov     r5, r5, lsl #8
    mov     r5, r5, lsr #16
.Lany:                              @ the shadow of any intensity r5
    ldr     lr, [sp, #0]
    ldr     r3, [r9]
    ldr     r1, [sp, #4]
    ldr     r2, [sp, #12]
    add     r3, r3, lr
    cmp     r3, r6
    ble     .Llit
    sub     r12, r3, r6
    ldr     lr, [sp, #8]
    cmp     r5, r1
    beq     .Ltable
    str     r3, [r9], #4
    b       .Lapart
    .size   kelvaron_light_far_cells, .-kelvaron_light_far_cells
)");
#endif
