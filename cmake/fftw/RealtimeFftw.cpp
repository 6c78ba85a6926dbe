// JUCE's FFTW engine plans its real transforms in place on unaligned data, and FFTW then
// allocates a scratch buffer inside every execute call: an allocation on the audio thread for
// every convolution block. JUCE's calls are renamed to these functions (see JuceDebian.cmake),
// which plan out of place on aligned buffers owned by the plan and copy through them, so
// execution never allocates. Planning and destruction still happen under JUCE's own plan lock,
// which guards only this copy of JUCE: FFTW's planner is shared by everything in the process that
// uses FFTW (the host, other plug-ins), so FFTW's own planner lock is switched on before our
// first plan, whatever the host did.

#undef fftwf_plan_dft_1d
#undef fftwf_plan_dft_r2c_1d
#undef fftwf_plan_dft_c2r_1d
#undef fftwf_destroy_plan
#undef fftwf_execute_dft
#undef fftwf_execute_dft_r2c
#undef fftwf_execute_dft_c2r

#include <fftw3.h>

#include <cstring>
#include <mutex>

namespace
{
struct RealtimePlan
{
    fftwf_plan plan = nullptr;
    void* input = nullptr;
    void* output = nullptr;
    size_t inputBytes = 0;
    size_t outputBytes = 0;
};

// FFTW makes this idempotent; once it is on, it stays on for every planner in the process.
void makePlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once (once, fftwf_make_planner_thread_safe);
}

RealtimePlan* makePlan (size_t inputBytes, size_t outputBytes)
{
    makePlannerThreadSafe();
    auto* p = new RealtimePlan();
    p->inputBytes = inputBytes;
    p->outputBytes = outputBytes;
    p->input = fftwf_malloc (inputBytes);
    p->output = fftwf_malloc (outputBytes);
    std::memset (p->input, 0, inputBytes);
    return p;
}

void execute (void* handle, const void* in, void* out)
{
    auto* p = static_cast<RealtimePlan*> (handle);
    std::memcpy (p->input, in, p->inputBytes);
    fftwf_execute (p->plan);
    std::memcpy (out, p->output, p->outputBytes);
}

// JUCE passes FFTW's flag values through; the copies make the alignment flag unnecessary.
unsigned outOfPlaceFlags (int flags) { return (unsigned) flags & ~(unsigned) FFTW_UNALIGNED; }
} // namespace

extern "C"
{
void* glimberry_fftwf_plan_dft_1d (int n, void*, void*, int sign, int flags)
{
    auto* p = makePlan (sizeof (fftwf_complex) * (size_t) n, sizeof (fftwf_complex) * (size_t) n);
    p->plan = fftwf_plan_dft_1d (n, static_cast<fftwf_complex*> (p->input), static_cast<fftwf_complex*> (p->output),
                                 sign, outOfPlaceFlags (flags));
    return p;
}

void* glimberry_fftwf_plan_dft_r2c_1d (int n, void*, void*, int flags)
{
    auto* p = makePlan (sizeof (float) * (size_t) n, sizeof (fftwf_complex) * (size_t) (n / 2 + 1));
    p->plan = fftwf_plan_dft_r2c_1d (n, static_cast<float*> (p->input), static_cast<fftwf_complex*> (p->output),
                                     outOfPlaceFlags (flags));
    return p;
}

void* glimberry_fftwf_plan_dft_c2r_1d (int n, void*, void*, int flags)
{
    auto* p = makePlan (sizeof (fftwf_complex) * (size_t) (n / 2 + 1), sizeof (float) * (size_t) n);
    p->plan = fftwf_plan_dft_c2r_1d (n, static_cast<fftwf_complex*> (p->input), static_cast<float*> (p->output),
                                     outOfPlaceFlags (flags) | FFTW_DESTROY_INPUT);
    return p;
}

void glimberry_fftwf_destroy_plan (void* handle)
{
    auto* p = static_cast<RealtimePlan*> (handle);
    fftwf_destroy_plan (p->plan);
    fftwf_free (p->input);
    fftwf_free (p->output);
    delete p;
}

void glimberry_fftwf_execute_dft (void* plan, void* in, void* out) { execute (plan, in, out); }
void glimberry_fftwf_execute_dft_r2c (void* plan, void* in, void* out) { execute (plan, in, out); }
void glimberry_fftwf_execute_dft_c2r (void* plan, void* in, void* out) { execute (plan, in, out); }
}
