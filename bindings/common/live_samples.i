// The samples that create_data made and delete_data has not freed, with
// their message type: one table for every module of the process, kept in
// the shared state. A support operation takes such a sample as a message of
// that type; delete_data frees each once.

%{
#include <unordered_map>

namespace zandrel_binding {

struct LiveSamples
{
    std::unordered_map<void*, swig_type_info*> samples;

    bool make()
    {
        return true;
    }
};

inline LiveSamples*& live_samples_slot()
{
    static LiveSamples* state = nullptr;
    return state;
}

inline bool is_live_sample(void* sample, swig_type_info* message_type)
{
    auto& samples = live_samples_slot()->samples;
    auto it = sample ? samples.find(sample) : samples.end();
    return it != samples.end() && it->second == message_type;
}

// Throws std::bad_alloc when the sample cannot be recorded.
inline void record_sample(void* sample, swig_type_info* message_type)
{
    live_samples_slot()->samples[sample] = message_type;
}

inline void forget_sample(void* sample)
{
    live_samples_slot()->samples.erase(sample);
}

inline bool start_live_samples()
{
    live_samples_slot() = shared<LiveSamples>("zandrel_binding.live_samples.3");
    return live_samples_slot() != nullptr;
}

} // namespace zandrel_binding
%}

%init %{
  if (!zandrel_binding::start_live_samples()) {
    return NULL;
  }
%}
