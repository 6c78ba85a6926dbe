/*
 * Feeds damaged state blobs to setStateInformation and checks the processor after each one. Damage
 * is done either to the raw bytes or to the text inside, which is then packed into a new blob. One
 * processor is used throughout, so the restore that ends the checks also sets up the next case.
 */
#include "ProcessorChecks.h"
#include "ProcessorTestSupport.h"
#include "RobustnessCampaign.h"
#include "XmlDamage.h"

#include <gtest/gtest.h>

using namespace Robustness;

namespace
{
// The text of a state blob: behind the magic number and the length, before the terminator.
std::string textOf (const juce::MemoryBlock& blob)
{
    const auto* bytes = static_cast<const char*> (blob.getData());
    // Eight bytes in front and one behind are dropped, so a blob of 109 bytes gives 100
    // characters. The blob must hold at least nine bytes, or the length wraps around.
    return std::string (bytes + 8, blob.getSize() - 9);
}

std::string bytesOf (const juce::MemoryBlock& blob)
{
    return std::string (static_cast<const char*> (blob.getData()), blob.getSize());
}
} // namespace

TEST (DamagedState, LeavesTheProcessorSoundAndAValidStateRestoringExactly)
{
    auto processor = ProcessorTest::makePreparedProcessor();
    const auto valid = editedState();
    restore (*processor, valid);

    runCampaign ("DamagedState", 2000, 40,
                 [&] (Case& current)
                 {
                     std::string description;
                     std::string bytes;

                     if (chance (current.random, 0.25))
                     {
                         bytes = bytesOf (valid);
                         description = damageBytes (bytes, current.random);
                     }
                     else
                     {
                         auto text = textOf (valid);
                         description = damageXml (text, current.random);
                         // Packed anew because the damage may have changed the text's length,
                         // which the blob states in front of it.
                         bytes = bytesOf (ProcessorTest::stateBlobOf (text));

                         // One in ten of these blobs is damaged a second time, now as bytes.
                         if (chance (current.random, 0.1))
                             description += ", then " + damageBytes (bytes, current.random);
                     }

                     current.describe (description);
                     processor->setStateInformation (bytes.data(), (int) bytes.size());
                     expectSoundAfterCase (*processor, valid, 512);
                 });
}
