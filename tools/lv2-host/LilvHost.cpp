// brazzle-lilv-host: loads the built LV2 bundle with Debian's lilv, the library that
// Ardour, Carla and jalv host LV2 plug-ins with, and does what those hosts do: lists
// the plug-in's presets, applies one through lilv's state API, sets parameters with
// patch:Set messages, and reads the patch:Set messages the plug-in sends back. It runs
// a 32-bit float WAV file through the plug-in in fixed blocks, trims the latency the
// plug-in reports, and compares the result with another render sample for sample.
// No JUCE here: the host side must not share the framework with the plug-in.
//
// Checks, each failing the run with exit code 1:
//  - every parameter's value is announced after instantiation, equal to its default;
//  - after a preset is applied, every parameter's value is announced again;
//  - the output equals the reference render, when one is given.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Matched against the plug-ins lilv finds, and put in front of each property name given with
// --set.
const char* const pluginUri = "https://quorvale.com/plugins/brazzle";

// Thrown for any fatal condition; main catches it, prints the message and exits with 1.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// ---- audio files: 32-bit float WAV, as the renderer writes them

struct Audio
{
    // Read from the fmt chunk, and passed on as the sample rate the instance is created with.
    double rate = 0;
    // One vector per channel, all of the same length; length() reads the first one.
    std::vector<std::vector<float>> channels;

    size_t length() const { return channels.empty() ? 0 : channels.front().size(); }
};

template <typename T>
T readLE (const char* p)
{
    // memcpy reads from any byte offset, where a cast pointer into the string could be misaligned.
    T value;
    std::memcpy (&value, p, sizeof (T));
    return value;
}

Audio readWav (const std::string& path)
{
    // A file that cannot be opened gives no bytes and fails the header check below.
    std::ifstream file (path, std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        throw Failure ("not a WAV file: " + path);

    Audio audio;
    unsigned channels = 0, bits = 0, format = 0;

    // Walks the chunks after the 12-byte RIFF header. Each chunk has a 4-byte id and a 4-byte
    // size, and the walk stops when fewer than 8 bytes remain.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto id = bytes.substr (at, 4);
        const auto size = readLE<uint32_t> (bytes.data() + at + 4);
        const char* body = bytes.data() + at + 8;

        if (at + 8 + size > bytes.size())
            throw Failure ("truncated WAV file: " + path);

        if (id == "fmt ")
        {
            format = readLE<uint16_t> (body);
            channels = readLE<uint16_t> (body + 2);
            audio.rate = readLE<uint32_t> (body + 4);
            bits = readLE<uint16_t> (body + 14);

            // For the extensible format tag, the real format code sits 24 bytes into the fmt body,
            // provided the chunk is long enough to hold it.
            if (format == 0xfffe && size >= 26)
                format = readLE<uint16_t> (body + 24);
        }
        else if (id == "data")
        {
            // A data chunk met before any fmt chunk still sees format 0, and fails here.
            if (format != 3 || bits != 32 || channels == 0)
                throw Failure ("not 32-bit float: " + path);

            // Each frame takes 4 bytes per channel: a 4000-byte stereo chunk gives 500 frames, and
            // a trailing partial frame is dropped.
            const size_t frames = size / (4u * channels);
            audio.channels.assign (channels, std::vector<float> (frames));

            for (size_t n = 0; n < frames; ++n)
                for (unsigned ch = 0; ch < channels; ++ch)
                    audio.channels[ch][n] = readLE<float> (body + 4 * (n * channels + ch));
        }

        // Chunks are padded to an even size, so a 7-byte chunk moves the cursor 8 + 7 + 1 = 16
        // bytes.
        at += 8 + size + (size & 1u);
    }

    if (audio.channels.empty())
        throw Failure ("no audio in " + path);

    return audio;
}

// Writes a 44-byte header with a 16-byte fmt chunk, format 3 and 32 bits, then the samples
// interleaved frame by frame in host byte order.
void writeWav (const std::string& path, const Audio& audio)
{
    const auto channels = static_cast<uint16_t> (audio.channels.size());
    const auto frames = static_cast<uint32_t> (audio.length());
    // Two channels of 48000 frames give 384000 bytes; the RIFF size adds the 36 header bytes that
    // follow that field.
    const uint32_t dataSize = frames * channels * 4u;
    std::ofstream file (path, std::ios::binary);

    const auto put = [&file] (auto value) { file.write (reinterpret_cast<const char*> (&value), sizeof (value)); };
    file.write ("RIFF", 4);
    put (uint32_t (36 + dataSize));
    file.write ("WAVEfmt ", 8);
    put (uint32_t (16));
    put (uint16_t (3));
    put (channels);
    put (uint32_t (audio.rate));
    put (uint32_t (audio.rate * channels * 4));
    put (uint16_t (channels * 4));
    put (uint16_t (32));
    file.write ("data", 4);
    put (dataSize);

    for (uint32_t n = 0; n < frames; ++n)
        for (const auto& channel : audio.channels)
            put (channel[n]);

    // Checked once at the end: a failed open or any failed write leaves the stream in a failed
    // state.
    if (! file)
        throw Failure ("cannot write " + path);
}

// ---- the host's side of the LV2 features

class UridMap
{
public:
    // URIDs are index + 1, so 0 is never handed out. The first URI mapped gets 1 and the second
    // gets 2; mapping the first again finds it and returns 1. Lookup is a linear search.
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);

        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    // 0, or any number not yet handed out, gives nullptr.
    const char* unmap (LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr; }

    // The handle is this object's address, so a UridMap must stay where it is for as long as the
    // plug-in may call through these features.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*> (h)->unmap (urid); } };

private:
    std::vector<std::string> uris;
};

// Lets Node own a lilv node and free it when the Node goes out of scope.
struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

/** An atom sequence buffer for one port, aligned as atoms must be. */
struct SequenceBuffer
{
    // Rounds up to whole 8-byte words so the sequence is 64-bit aligned: 65536 bytes give 8192
    // words, and 10 bytes give 2 words and a capacity of 16.
    explicit SequenceBuffer (size_t bytes) : storage ((bytes + 7) / 8) {}

    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
    uint32_t capacity() const { return static_cast<uint32_t> (storage.size() * 8); }

    std::vector<uint64_t> storage;
};

// Holds one lilv world, the plug-in found in it and one running instance, together with the
// features, port buffers and atom forge that instance uses. Parameter writes are queued and sent
// with the next run. patch:Set messages from the plug-in collect until takeAnnounced is called.
class Host
{
public:
    Host (const std::string& bundle, int blockSizeIn, double rate) : blockSize (blockSizeIn)
    {
        world = lilv_world_new();
        // The trailing slash gives the directory form of the URI, which is compared below with the
        // bundle URI lilv records for the plug-in.
        const Node bundleUri (lilv_new_file_uri (world, nullptr, (bundle + "/").c_str()));
        const Node uri (lilv_new_uri (world, pluginUri));

        // What LV2_PATH holds (the LV2 vocabulary, for the plug-in's class), and the
        // bundle when it is not among it; the plug-in found must be the bundle's.
        lilv_world_load_all (world);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.get());

        if (plugin == nullptr)
        {
            // The bundle is loaded explicitly only when the plug-in was not already found on the
            // search path.
            lilv_world_load_bundle (world, bundleUri.get());
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.get());
        }

        // A plug-in with the same URI found in another bundle fails the run, rather than being
        // tested in place of this one.
        if (plugin == nullptr || ! lilv_node_equals (lilv_plugin_get_bundle_uri (plugin), bundleUri.get()))
            throw Failure ("lilv finds no " + std::string (pluginUri) + " in " + bundle);

        const LV2_URID intType = urids.map (LV2_ATOM__Int);
        // The option values point at this object's blockSize and minBlockSize; the zeroed third
        // entry ends the list.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &this->blockSize };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockSize };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        // Null-terminated. The same array is passed again when a preset's state is restored.
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, rate, features.data());

        if (instance == nullptr)
            throw Failure ("lilv cannot instantiate the plug-in");

        // The forge obtains the atom type URIDs it writes through the host's map.
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        // Ports are connected before activation; audio ports are connected again on every run.
        connectPorts();
        lilv_instance_activate (instance);
    }

    ~Host()
    {
        // Deactivated before it is freed. The world is freed last, since the plug-in and its data
        // belong to it.
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        lilv_world_free (world);
    }

    const char* pluginClass() const
    {
        return lilv_node_as_string (lilv_plugin_class_get_label (lilv_plugin_get_class (plugin)));
    }

    /** Preset labels by preset address, as a host's preset menu shows them. */
    std::map<std::string, std::string> presets()
    {
        // Keyed by address, so presets come out in address order. A preset with no label maps to
        // an empty string.
        std::map<std::string, std::string> found;
        const Node presetClass (lilv_new_uri (world, "http://lv2plug.in/ns/ext/presets#Preset"));
        const Node label (lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label"));
        LilvNodes* related = lilv_plugin_get_related (plugin, presetClass.get());

        LILV_FOREACH (nodes, i, related)
        {
            const LilvNode* preset = lilv_nodes_get (related, i);
            // Loads the preset's own description, so that its label can be read.
            lilv_world_load_resource (world, preset);
            const Node name (lilv_world_get (world, preset, label.get(), nullptr));
            found[lilv_node_as_uri (preset)] = name != nullptr ? lilv_node_as_string (name.get()) : "";
        }

        lilv_nodes_free (related);
        return found;
    }

    void applyPreset (const std::string& uri)
    {
        const Node node (lilv_new_uri (world, uri.c_str()));
        // Loads the files the preset's description points to, so that lilv can build the preset's
        // state from the world.
        lilv_world_load_resource (world, node.get());
        LilvState* state = lilv_state_new_from_world (world, &urids.mapFeature, node.get());

        if (state == nullptr)
            throw Failure ("lilv cannot read the preset " + uri);

        // Restores through the plug-in's state interface, using the instance's features. No
        // port-value callback is given, so only the stored state reaches the plug-in.
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
        lilv_state_free (state);
    }

    /** The parameters the plug-in declares writable, with their lv2:default. */
    std::map<std::string, float> parameterDefaults()
    {
        // A property without lv2:default maps to NaN. NaN never equals an announced value, so such
        // a property always fails a value check in expectAnnounced.
        std::map<std::string, float> defaults;
        const Node writable (lilv_new_uri (world, LV2_PATCH__writable));
        const Node defaultValue (lilv_new_uri (world, LV2_CORE__default));
        LilvNodes* properties = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable.get(), nullptr);

        LILV_FOREACH (nodes, i, properties)
        {
            const LilvNode* property = lilv_nodes_get (properties, i);
            const Node value (lilv_world_get (world, property, defaultValue.get(), nullptr));
            defaults[lilv_node_as_uri (property)] = value != nullptr ? lilv_node_as_float (value.get()) : NAN;
        }

        lilv_nodes_free (properties);
        return defaults;
    }

    /** Queues a patch:Set for the next block, as a host's generic controls send it. */
    void setParameter (const std::string& propertyUri, float value) { pendingSets.emplace_back (propertyUri, value); }

    /** Runs one block; input and output hold one vector per channel of blockSize. */
    void run (const std::vector<const float*>& in, const std::vector<float*>& out, uint32_t frames)
    {
        // Audio buffers are connected on every call, so each call may pass different buffers;
        // in[i] and out[i] belong to the i-th audio input and output port.
        for (size_t i = 0; i < audioIns.size(); ++i)
            lilv_instance_connect_port (instance, audioIns[i], const_cast<float*> (in[i]));

        for (size_t i = 0; i < audioOuts.size(); ++i)
            lilv_instance_connect_port (instance, audioOuts[i], out[i]);

        // Rebuilt for every block, and empty when nothing is queued, so each queued set is sent
        // exactly once.
        writeControlInput();
        auto* output = controlOut.sequence();
        // The output sequence is offered as a Chunk whose size is the free space, which is how an
        // LV2 host hands over an atom output buffer.
        output->atom.size = controlOut.capacity() - sizeof (LV2_Atom);
        output->atom.type = urids.map (LV2_ATOM__Chunk);

        lilv_instance_run (instance, frames);
        readControlOutput();
    }

    // The reported latency rounded to the nearest frame: 12.4 gives 12 and 12.5 gives 13.
    int latency() const { return static_cast<int> (std::lround (latencyValue)); }
    // Inputs and outputs are equal in number, which connectPorts checks.
    size_t numChannels() const { return audioIns.size(); }

    /** The values the plug-in announced with patch:Set since the last call. */
    std::map<std::string, float> takeAnnounced() { return std::exchange (announced, {}); }

    // The frame count render uses per run, and the value behind the maximum block length option.
    const int blockSize;

private:
    void connectPorts()
    {
        const Node audioPort (lilv_new_uri (world, LV2_CORE__AudioPort));
        const Node controlPort (lilv_new_uri (world, LV2_CORE__ControlPort));
        const Node atomPort (lilv_new_uri (world, LV2_ATOM__AtomPort));
        const Node inputPort (lilv_new_uri (world, LV2_CORE__InputPort));
        const Node designationKey (lilv_new_uri (world, LV2_CORE__designation));
        const Node latencyDesignation (lilv_new_uri (world, LV2_CORE__latency));
        const Node enabledDesignation (lilv_new_uri (world, LV2_CORE_PREFIX "enabled"));
        // Ports keep pointers into it.
        controls.reserve (lilv_plugin_get_num_ports (plugin));

        // Every port is classified by type; a port of none of the three types is left unconnected.
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputPort.get());

            // Audio ports are only recorded here and connected on each run. Atom inputs read
            // controlIn, and atom outputs write controlOut.
            if (lilv_port_is_a (plugin, port, audioPort.get()))
                (isInput ? audioIns : audioOuts).push_back (i);
            else if (lilv_port_is_a (plugin, port, atomPort.get()))
                lilv_instance_connect_port (instance, i, isInput ? static_cast<void*> (controlIn.sequence()) : controlOut.sequence());
            else if (lilv_port_is_a (plugin, port, controlPort.get()))
            {
                // Each control port gets its own zeroed slot, whose address stays valid because of
                // the reserve above.
                float* value = &controls.emplace_back (0.0f);
                const Node designation (lilv_port_get (plugin, port, designationKey.get()));

                // The output designated as latency is connected to latencyValue instead, leaving
                // its slot unused. An input designated as the enabled switch starts at 1, so the
                // plug-in is not left disabled.
                if (! isInput && designation != nullptr && lilv_node_equals (designation.get(), latencyDesignation.get()))
                    value = &latencyValue;
                else if (isInput && designation != nullptr && lilv_node_equals (designation.get(), enabledDesignation.get()))
                    *value = 1.0f;

                lilv_instance_connect_port (instance, i, value);
            }
        }

        // render feeds one input channel per output channel, so unequal or absent audio ports fail
        // the run.
        if (audioIns.empty() || audioIns.size() != audioOuts.size())
            throw Failure ("the plug-in's audio ports do not pair up");
    }

    void writeControlInput()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlIn.storage.data()), controlIn.capacity());
        LV2_Atom_Forge_Frame sequenceFrame;
        // The sequence is timed in frames (unit 0). Every queued set goes at frame 0, as a
        // patch:Set object carrying a property URID and a float value.
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        for (const auto& [property, value] : pendingSets)
        {
            LV2_Atom_Forge_Frame objectFrame;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (property.c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &objectFrame);
        }

        // Popping the frames writes the final sizes of the objects and the sequence.
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        pendingSets.clear();
    }

    void readControlOutput()
    {
        const LV2_URID set = urids.map (LV2_PATCH__Set), property = urids.map (LV2_PATCH__property),
                       value = urids.map (LV2_PATCH__value), object = urids.map (LV2_ATOM__Object),
                       urid = urids.map (LV2_ATOM__URID), floatType = urids.map (LV2_ATOM__Float);

        // Only patch:Set objects with a URID property and a float value are taken. A later message
        // for the same property overwrites an earlier one, and the key is the property's URI
        // string.
        LV2_ATOM_SEQUENCE_FOREACH (controlOut.sequence(), event)
        {
            if (event->body.type != object)
                continue;

            const auto* message = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            if (message->body.otype != set)
                continue;

            const LV2_Atom* key = nullptr;
            const LV2_Atom* number = nullptr;
            lv2_atom_object_get (message, property, &key, value, &number, 0);

            if (key != nullptr && number != nullptr && key->type == urid && number->type == floatType)
                announced[urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (key)->body)]
                    = reinterpret_cast<const LV2_Atom_Float*> (number)->body;
        }
    }

    // Declared first, so it is constructed before the features and the forge that point into it.
    UridMap urids;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    int32_t minBlockSize = 1;
    LV2_Options_Option options[3] {};
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<const LV2_Feature*> features;
    LV2_Atom_Forge forge {};
    // Each atom port buffer holds 64 KiB.
    SequenceBuffer controlIn { 65536 }, controlOut { 65536 };
    std::vector<uint32_t> audioIns, audioOuts;
    // Backing store for control ports other than latency; reserved before any port is connected to
    // it.
    std::vector<float> controls;
    float latencyValue = 0.0f;
    std::vector<std::pair<std::string, float>> pendingSets;
    // Accumulates across runs until takeAnnounced empties it.
    std::map<std::string, float> announced;
};

/** The plug-in's output for the whole input, latency trimmed and flushed as a host with
    delay compensation does, in blocks of the host's size. */
Audio render (Host& host, const Audio& input)
{
    // The input's channels must match the plug-in's audio ports one for one.
    const size_t channels = host.numChannels();

    if (input.channels.size() != channels)
        throw Failure ("the input has " + std::to_string (input.channels.size()) + " channels, the plug-in "
                       + std::to_string (channels));

    const auto block = static_cast<size_t> (host.blockSize);
    // Block-sized buffers reused for every run; the last block fills only count frames.
    std::vector<std::vector<float>> in (channels, std::vector<float> (block)), out (channels, std::vector<float> (block));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;

    for (size_t ch = 0; ch < channels; ++ch)
    {
        inPointers.push_back (in[ch].data());
        outPointers.push_back (out[ch].data());
    }

    Audio output { input.rate, std::vector<std::vector<float>> (channels, std::vector<float> (input.length())) };
    const size_t length = input.length();
    size_t latency = 0;

    // latency is 0 for the first block and is set after it. The loop then runs past the input by
    // that many frames, feeding zeros. Example: 1000 frames in blocks of 512 with latency 100 run
    // blocks at 0, 512 and 1024, the last one 76 frames long.
    for (size_t start = 0; start < length + latency; start += block)
    {
        const size_t count = std::min (block, length + latency - start);

        for (size_t ch = 0; ch < channels; ++ch)
            for (size_t n = 0; n < count; ++n)
                in[ch][n] = start + n < length ? input.channels[ch][start + n] : 0.0f;

        host.run (inPointers, outPointers, static_cast<uint32_t> (count));

        // The latency port holds its value after the first block.
        if (start == 0)
            latency = static_cast<size_t> (std::max (0, host.latency()));

        // Drops the first latency frames and shifts the rest back: with latency 100, frame 100 of
        // the stream lands at output frame 0, and nothing beyond the input's length is kept.
        for (size_t ch = 0; ch < channels; ++ch)
            for (size_t n = 0; n < count; ++n)
                if (start + n >= latency && start + n - latency < length)
                    output.channels[ch][start + n - latency] = out[ch][n];
    }

    return output;
}

int compare (const Audio& rendered, const Audio& reference, const std::string& name)
{
    if (rendered.channels.size() != reference.channels.size() || rendered.length() != reference.length())
    {
        std::cout << "FAIL  the output's shape differs from " << name << "\n";
        return 1;
    }

    size_t differing = 0;
    float largest = 0.0f;

    // Bitwise comparison: 0.0 and -0.0 count as different, and NaNs with equal bits count as
    // equal. largest records the biggest absolute difference.
    for (size_t ch = 0; ch < rendered.channels.size(); ++ch)
        for (size_t n = 0; n < rendered.length(); ++n)
            if (std::memcmp (&rendered.channels[ch][n], &reference.channels[ch][n], sizeof (float)) != 0)
            {
                ++differing;
                largest = std::max (largest, std::abs (rendered.channels[ch][n] - reference.channels[ch][n]));
            }

    std::cout << (differing == 0 ? "ok    " : "FAIL  ") << "the output equals " << name << " in all "
              << rendered.length() << " frames";

    if (differing != 0)
        std::cout << ": " << differing << " samples differ, by up to " << largest;

    std::cout << "\n";
    return differing == 0 ? 0 : 1;
}

/** Every writable parameter must have been announced, at the expected value where one
    is given. */
int expectAnnounced (const std::map<std::string, float>& announced, const std::map<std::string, float>& expected,
                     bool checkValues, const std::string& when)
{
    // Only the expected properties are checked; announcements of other properties are ignored, and
    // values are compared exactly.
    int failures = 0;

    for (const auto& [property, value] : expected)
    {
        const auto found = announced.find (property);
        const bool ok = found != announced.end() && (! checkValues || found->second == value);

        if (! ok)
        {
            std::cout << "      " << property << ": "
                      << (found == announced.end() ? std::string ("not announced") : "announced " + std::to_string (found->second))
                      << (checkValues ? ", default " + std::to_string (value) : std::string()) << "\n";
            ++failures;
        }
    }

    std::cout << (failures == 0 ? "ok    " : "FAIL  ") << expected.size() - static_cast<size_t> (failures) << " of "
              << expected.size() << " parameter values announced " << when << "\n";
    return failures == 0 ? 0 : 1;
}

void printUsage()
{
    std::cout << "usage: brazzle-lilv-host BUNDLE [--block N] [--list-presets] [--preset LABEL]\n"
                 "                         [--set PROPERTY=VALUE]... [--input IN.wav [--output OUT.wav] [--compare REF.wav]]\n"
                 "  PROPERTY is the parameter's address after the plug-in's, e.g. saturator_3Adrive\n";
}

int run (int argc, char* argv[])
{
    if (argc < 2)
    {
        printUsage();
        return 2;
    }

    const std::string bundle = argv[1];
    int blockSize = 512;
    bool listPresets = false;
    std::string presetLabel, inputPath, outputPath, comparePath;
    std::vector<std::pair<std::string, float>> settings;

    // Options are read in order. An unknown option, or one missing its value, prints the usage and
    // returns 2.
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;

        // A non-numeric block size or --set value makes stoi or stof throw, which main reports
        // with exit code 1.
        if (arg == "--block" && hasValue)
            blockSize = std::stoi (argv[++i]);
        else if (arg == "--list-presets")
            listPresets = true;
        else if (arg == "--preset" && hasValue)
            presetLabel = argv[++i];
        else if (arg == "--set" && hasValue && std::string (argv[i + 1]).find ('=') != std::string::npos)
        {
            // The part before '=' becomes a property URI once the plug-in URI and ':' are put in
            // front of it, e.g. saturator_3Adrive.
            const std::string assignment = argv[++i];
            const auto equals = assignment.find ('=');
            settings.emplace_back (std::string (pluginUri) + ":" + assignment.substr (0, equals),
                                   std::stof (assignment.substr (equals + 1)));
        }
        else if (arg == "--input" && hasValue)
            inputPath = argv[++i];
        else if (arg == "--output" && hasValue)
            outputPath = argv[++i];
        else if (arg == "--compare" && hasValue)
            comparePath = argv[++i];
        else
        {
            printUsage();
            return 2;
        }
    }

    // Without --input the instance runs at 48000 Hz, and only the instantiation check and any
    // preset application happen.
    const Audio input = inputPath.empty() ? Audio { 48000.0, {} } : readWav (inputPath);
    int failures = 0;

    {
        // A fresh instance, as a host creates it when it opens a session.
        Host host (bundle, blockSize, input.rate);
        std::cout << "      class: " << host.pluginClass() << "\n";

        if (listPresets)
            for (const auto& [uri, label] : host.presets())
                std::cout << "preset " << label << "\n";

        // One silent block, processed in place with the same buffers as input and output, is what
        // the announcements are collected from. This first host is destroyed before the rendering
        // one is created.
        const size_t channels = host.numChannels();
        std::vector<std::vector<float>> silence (channels, std::vector<float> (static_cast<size_t> (blockSize)));
        std::vector<const float*> in;
        std::vector<float*> out;

        for (auto& channel : silence)
        {
            in.push_back (channel.data());
            out.push_back (channel.data());
        }

        host.run (in, out, static_cast<uint32_t> (blockSize));
        failures += expectAnnounced (host.takeAnnounced(), host.parameterDefaults(), true, "after instantiation");
    }

    // A second instance, used for the preset, the settings and the render.
    Host host (bundle, blockSize, input.rate);

    if (! presetLabel.empty())
    {
        std::string uri;

        // If labels repeat, the last match in address order wins.
        for (const auto& [presetUri, label] : host.presets())
            if (label == presetLabel)
                uri = presetUri;

        if (uri.empty())
            throw Failure ("no preset labelled " + presetLabel);

        host.applyPreset (uri);
    }

    // Queued here, and delivered at frame 0 of the first render block.
    for (const auto& [property, value] : settings)
        host.setParameter (property, value);

    // Without input nothing runs, so the preset announcement check below is skipped.
    if (input.channels.empty())
        return failures == 0 ? 0 : 1;

    const auto output = render (host, input);

    // Only presence is checked after a preset, as the preset's values need not equal the defaults.
    // The announcements cover everything since this instance was created.
    if (! presetLabel.empty())
        failures += expectAnnounced (host.takeAnnounced(), host.parameterDefaults(), false, "after the preset " + presetLabel);

    if (! outputPath.empty())
        writeWav (outputPath, output);

    if (! comparePath.empty())
        failures += compare (output, readWav (comparePath), comparePath);

    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    try
    {
        // Failure and any other standard exception, such as a bad number, print a message to
        // stdout and exit with 1.
        return run (argc, argv);
    }
    catch (const std::exception& e)
    {
        std::cout << "brazzle-lilv-host: " << e.what() << "\n";
        return 1;
    }
}
