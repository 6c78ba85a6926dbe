// JUCE's FFTW engine plans its real transforms in place on unaligned data, and FFTW then
// allocates a scratch buffer inside every execute call: an allocation on the audio thread for
// every convolution block. JUCE's calls are renamed to these functions (see JuceDebian.cmake).
// Each transform (kind, size and flags) is planned once, out of place on aligned buffers with
// JUCE's flags but the alignment one, and kept until this copy of the code is unloaded; every
// handle JUCE gets owns aligned buffers of its own and copies through them with FFTW's new-array
// execute functions, which may run on one plan from many threads at once. So execution never
// allocates, and the convolution's engine builds, one for every reshaped response, plan nothing:
// making and destroying a handle only allocates and frees its buffers.
// These functions are thread-safe, so where this code is built with juce_dsp it also puts an FFT
// engine ahead of JUCE's FFTW one (at the end of this file): JUCE's own without its plan lock,
// which would make the loader threads of many instances queue at every engine build.
// FFTW's planner is shared by everything in the process that uses FFTW (the host, other plug-ins),
// so FFTW's own planner lock is switched on before our first plan, whatever the host did.

#undef fftwf_plan_dft_1d
#undef fftwf_plan_dft_r2c_1d
#undef fftwf_plan_dft_c2r_1d
#undef fftwf_destroy_plan
#undef fftwf_execute_dft
#undef fftwf_execute_dft_r2c
#undef fftwf_execute_dft_c2r

#include <fftw3.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace
{
enum class Kind
{
    forward,
    inverse,
    realToComplex,
    complexToReal
};

struct Transform
{
    Kind kind;
    int size;
    unsigned flags;

    bool operator<(const Transform& other) const
    {
        return std::tie (kind, size, flags) < std::tie (other.kind, other.size, other.flags);
    }
};

// A real transform's spectrum holds only the non-negative frequencies.
size_t spectrumBytes (const Transform& t)
{
    const auto isReal = t.kind == Kind::realToComplex || t.kind == Kind::complexToReal;
    return sizeof (fftwf_complex) * (size_t) (isReal ? t.size / 2 + 1 : t.size);
}

size_t realBytes (const Transform& t)
{
    return sizeof (float) * (size_t) t.size;
}

size_t inputBytes (const Transform& t)
{
    return t.kind == Kind::realToComplex ? realBytes (t) : spectrumBytes (t);
}

size_t outputBytes (const Transform& t)
{
    return t.kind == Kind::complexToReal ? realBytes (t) : spectrumBytes (t);
}

// One alignment for every buffer, at least what FFTW's widest vector code asks for: the buffers a
// plan is made on and those of every handle then align alike, as the new-array execute functions
// require. Allocated here, as FFTW promises thread safety for its execute functions only.
constexpr size_t bufferAlignment = 64;

void* allocateAligned (size_t bytes)
{
    return std::aligned_alloc (bufferAlignment,
                               (bytes + bufferAlignment - 1) / bufferAlignment * bufferAlignment);
}

struct AlignedBuffers
{
    explicit AlignedBuffers (const Transform& t)
        : input (allocateAligned (inputBytes (t)))
        , output (allocateAligned (outputBytes (t)))
    {
        std::memset (input, 0, inputBytes (t));
    }

    ~AlignedBuffers()
    {
        std::free (input);
        std::free (output);
    }

    AlignedBuffers (const AlignedBuffers&) = delete;
    AlignedBuffers& operator= (const AlignedBuffers&) = delete;

    void* input;
    void* output;
};

fftwf_plan makePlan (const Transform& t)
{
    AlignedBuffers buffers (t);
    auto* complexIn = static_cast<fftwf_complex*> (buffers.input);
    auto* complexOut = static_cast<fftwf_complex*> (buffers.output);

    switch (t.kind)
    {
        case Kind::forward:
            return fftwf_plan_dft_1d (t.size, complexIn, complexOut, FFTW_FORWARD, t.flags);
        case Kind::inverse:
            return fftwf_plan_dft_1d (t.size, complexIn, complexOut, FFTW_BACKWARD, t.flags);
        case Kind::realToComplex:
            return fftwf_plan_dft_r2c_1d (t.size, static_cast<float*> (buffers.input), complexOut, t.flags);
        case Kind::complexToReal:
            return fftwf_plan_dft_c2r_1d (t.size, complexIn, static_cast<float*> (buffers.output), t.flags);
    }

    return nullptr;
}

// The plans of this copy of the code, one per transform, shared by every handle and destroyed
// when the code is unloaded (or the process ends), after the last handle has gone.
class PlanCache
{
public:
    ~PlanCache()
    {
        for (const auto& entry : plans)
            fftwf_destroy_plan (entry.second);
    }

    fftwf_plan planFor (const Transform& t)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (const auto found = plans.find (t); found != plans.end())
            return found->second;

        // FFTW makes this idempotent; once it is on, it stays on for every planner in the process.
        fftwf_make_planner_thread_safe();
        return plans.emplace (t, makePlan (t)).first->second;
    }

private:
    std::mutex mutex;
    std::map<Transform, fftwf_plan> plans;
};

PlanCache& planCache()
{
    static PlanCache cache;
    return cache;
}

struct RealtimePlan
{
    explicit RealtimePlan (const Transform& t)
        : transform (t)
        , plan (planCache().planFor (t))
        , buffers (t)
    {
    }

    const Transform transform;
    const fftwf_plan plan;
    AlignedBuffers buffers;
};

void* makeHandle (Kind kind, int n, int flags)
{
    // The copies through the handle's buffers make the alignment flag unnecessary; an inverse real
    // transform may use its input as scratch, as the handle copies into it anew every time.
    auto planFlags = (unsigned) flags & ~(unsigned) FFTW_UNALIGNED;
    if (kind == Kind::complexToReal)
        planFlags |= FFTW_DESTROY_INPUT;

    return new RealtimePlan (Transform { kind, n, planFlags });
}

template <typename Execute>
void execute (void* handle, const void* in, void* out, Execute&& executeOnBuffers)
{
    auto* p = static_cast<RealtimePlan*> (handle);
    std::memcpy (p->buffers.input, in, inputBytes (p->transform));
    executeOnBuffers (p->plan, p->buffers.input, p->buffers.output);
    std::memcpy (out, p->buffers.output, outputBytes (p->transform));
}
} // namespace

extern "C"
{
    void* glimberry_fftwf_plan_dft_1d (int n, void*, void*, int sign, int flags)
    {
        return makeHandle (sign == FFTW_FORWARD ? Kind::forward : Kind::inverse, n, flags);
    }

    void* glimberry_fftwf_plan_dft_r2c_1d (int n, void*, void*, int flags)
    {
        return makeHandle (Kind::realToComplex, n, flags);
    }

    void* glimberry_fftwf_plan_dft_c2r_1d (int n, void*, void*, int flags)
    {
        return makeHandle (Kind::complexToReal, n, flags);
    }

    void glimberry_fftwf_destroy_plan (void* handle)
    {
        delete static_cast<RealtimePlan*> (handle);
    }

    void glimberry_fftwf_execute_dft (void* plan, void* in, void* out)
    {
        execute (plan, in, out,
                 [] (fftwf_plan p, void* i, void* o) {
                     fftwf_execute_dft (p, static_cast<fftwf_complex*> (i), static_cast<fftwf_complex*> (o));
                 });
    }

    void glimberry_fftwf_execute_dft_r2c (void* plan, void* in, void* out)
    {
        execute (plan, in, out,
                 [] (fftwf_plan p, void* i, void* o)
                 { fftwf_execute_dft_r2c (p, static_cast<float*> (i), static_cast<fftwf_complex*> (o)); });
    }

    void glimberry_fftwf_execute_dft_c2r (void* plan, void* in, void* out)
    {
        execute (plan, in, out,
                 [] (fftwf_plan p, void* i, void* o)
                 { fftwf_execute_dft_c2r (p, static_cast<fftwf_complex*> (i), static_cast<float*> (o)); });
    }
}

#if JUCE_MODULE_AVAILABLE_juce_dsp
#include <juce_dsp/juce_dsp.h>

#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
#error "The FFT engine below repeats JUCE 7.0.5's engine declarations: compare them with this JUCE's"
#endif

// clang-format off
// JUCE's FFT engines as juce_FFT.cpp defines them, token for token (the one-definition rule allows
// a class to be defined again so), so that one more engine can join them.
namespace juce
{
namespace dsp
{

struct FFT::Instance
{
    virtual ~Instance() = default;
    virtual void perform (const Complex<float>* input, Complex<float>* output, bool inverse) const noexcept = 0;
    virtual void performRealOnlyForwardTransform (float*, bool) const noexcept = 0;
    virtual void performRealOnlyInverseTransform (float*) const noexcept = 0;
};

struct FFT::Engine
{
    Engine (int priorityToUse) : enginePriority (priorityToUse)
    {
        auto& list = getEngines();
        list.add (this);
        std::sort (list.begin(), list.end(), [] (Engine* a, Engine* b) { return b->enginePriority < a->enginePriority; });
    }

    virtual ~Engine() = default;

    virtual FFT::Instance* create (int order) const = 0;

    //==============================================================================
    static FFT::Instance* createBestEngineForPlatform (int order)
    {
        for (auto* engine : getEngines())
            if (auto* instance = engine->create (order))
                return instance;

        jassertfalse;  // This should never happen as the fallback engine should always work!
        return nullptr;
    }

private:
    static Array<Engine*>& getEngines()
    {
        static Array<Engine*> engines;
        return engines;
    }

    int enginePriority; // used so that faster engines have priority over slower ones
};

template <typename InstanceToUse>
struct FFT::EngineImpl  : public FFT::Engine
{
    EngineImpl() : FFT::Engine (InstanceToUse::priority)        {}
    FFT::Instance* create (int order) const override            { return InstanceToUse::create (order); }
};

} // namespace dsp
} // namespace juce
// clang-format on

namespace
{
// JUCE's FFTW engine without its plan lock. JUCE takes that lock, one for the whole of this copy of
// JUCE and a priority-inheritance mutex, around every plan and destroy call because FFTW's planner
// is not thread-safe; the functions above are, so the lock would only make the loader threads of
// many instances queue on it, handing it from one sleeping waiter to the next, at every engine
// build. The transforms are JUCE's own, on the same plans, so every result is bitwise the same.
class LocklessFftw : public juce::dsp::FFT::Instance
{
public:
    // Ahead of JUCE's FFTW engine (10 when linked statically).
    static constexpr int priority = 11;

    static LocklessFftw* create (int order) { return new LocklessFftw (order); }

    explicit LocklessFftw (int orderToUse)
        : order (orderToUse)
    {
        constexpr auto flags = FFTW_UNALIGNED | FFTW_ESTIMATE; // JUCE's
        c2cForward = glimberry_fftwf_plan_dft_1d (size(), nullptr, nullptr, FFTW_FORWARD, flags);
        c2cInverse = glimberry_fftwf_plan_dft_1d (size(), nullptr, nullptr, FFTW_BACKWARD, flags);
        r2c = glimberry_fftwf_plan_dft_r2c_1d (size(), nullptr, nullptr, flags);
        c2r = glimberry_fftwf_plan_dft_c2r_1d (size(), nullptr, nullptr, flags);
    }

    ~LocklessFftw() override
    {
        for (auto* handle : { c2cForward, c2cInverse, r2c, c2r })
            glimberry_fftwf_destroy_plan (handle);
    }

    LocklessFftw (const LocklessFftw&) = delete;
    LocklessFftw& operator= (const LocklessFftw&) = delete;

    void perform (const juce::dsp::Complex<float>* input, juce::dsp::Complex<float>* output,
                  bool inverse) const noexcept override
    {
        glimberry_fftwf_execute_dft (inverse ? c2cInverse : c2cForward,
                                     const_cast<juce::dsp::Complex<float>*> (input), output);

        if (inverse)
            juce::FloatVectorOperations::multiply ((float*) output, 1.0f / static_cast<float> (size()),
                                                   size() << 1);
    }

    void performRealOnlyForwardTransform (float* inputOutputData,
                                          bool ignoreNegativeFreqs) const noexcept override
    {
        if (order == 0)
            return;

        auto* out = reinterpret_cast<juce::dsp::Complex<float>*> (inputOutputData);
        glimberry_fftwf_execute_dft_r2c (r2c, inputOutputData, out);

        if (!ignoreNegativeFreqs)
            for (int i = size() >> 1; i < size(); ++i)
                out[i] = std::conj (out[size() - i]);
    }

    void performRealOnlyInverseTransform (float* inputOutputData) const noexcept override
    {
        glimberry_fftwf_execute_dft_c2r (c2r, inputOutputData, inputOutputData);
        juce::FloatVectorOperations::multiply (inputOutputData, 1.0f / static_cast<float> (size()), size());
    }

private:
    int size() const { return 1 << order; }

    const int order;
    void* c2cForward;
    void* c2cInverse;
    void* r2c;
    void* c2r;
};

const juce::dsp::FFT::EngineImpl<LocklessFftw> locklessFftwEngine;
} // namespace
#endif
