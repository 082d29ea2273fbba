// The first phase of a round: the sequence so far, one digit at a time.
#pragma once

#include "console/console.hpp"
#include "game/game_state.hpp"

namespace quorrin {

// Shows positions 1..round, each digit alone at the top left for `pace` ms,
// and leaves the screen clear. Expects a clear screen with the cursor at the
// top left and the foreground set to white.
void PresentSequence(Console& console, const GameState& state);

}  // namespace quorrin
