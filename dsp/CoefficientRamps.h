#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dsp_engines
{

/** M coefficients that glide together: each moves to its new value in 32 equal
    steps, one per sample, so a coefficient period's change never lands as a step
    in the sound; the first values after a reset are taken at once. Every value is
    given a new target at each update and every value advances once per sample,
    so one countdown serves them all.

    An update that changes nothing (every target equal to its value) starts no
    glide: a value that steps by zero 32 times stays what it was, so the values are
    the same either way and a core can treat the period as fixed. */
template <size_t M>
class CoefficientRamps
{
public:
    static constexpr int steps = 32;

    /** The values to glide to; fill them, then commit. */
    std::array<float, M>& targets() noexcept { return target; }

    /** Starts the glide to the targets (a jump for the first commit after a
        reset). Returns whether any value moves during the next 32 samples. */
    bool commit() noexcept
    {
        if (! primed)
        {
            current = target;
            primed = true;
            remaining = 0;
            return false;
        }

        // Steps of zero leave a value as it is, except that -0 plus 0 is +0: such a
        // value counts as moving, so the values follow the glide exactly.
        bool moving = false;
        for (size_t i = 0; i < M; ++i)
        {
            uint32_t to, from;
            std::memcpy (&to, &target[i], sizeof to);
            std::memcpy (&from, &current[i], sizeof from);
            moving = moving || to != from || from == 0x80000000u;
        }

        if (! moving)
        {
            remaining = 0;
            return false;
        }

        for (size_t i = 0; i < M; ++i)
            step[i] = (target[i] - current[i]) * 0.03125f;
        remaining = steps;
        return true;
    }

    /** One sample of the glide; lands exactly on the targets at its last step. */
    void advance() noexcept
    {
        if (remaining <= 0)
            return;

        --remaining;
        for (size_t i = 0; i < M; ++i)
            current[i] += step[i];
        if (remaining == 0)
            current = target;
    }

    const std::array<float, M>& values() const noexcept { return current; }
    bool isMoving() const noexcept { return remaining > 0; }

    /** All values zero; the next commit jumps. */
    void reset() noexcept
    {
        current.fill (0.0f);
        step.fill (0.0f);
        target.fill (0.0f);
        remaining = 0;
        primed = false;
    }

private:
    std::array<float, M> current {}, step {}, target {};
    int remaining = 0;
    bool primed = false;
};

} // namespace dsp_engines
