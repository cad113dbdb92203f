// What an interactive viewer needs of a game: for every node the changes
// it makes to the board of its parent (not whole boards), the captures and
// the move, its comment and markup, and the header of the game. The walk
// never stops at a fault: an illegal stone is left out, a bad point or
// mark skipped, and each is named in the faults so that every node that
// can be shown is.
#ifndef ISHIKOR_VIEW_VIEW_H
#define ISHIKOR_VIEW_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers.h"
#include "record/record.h"

namespace ishikor {
namespace view {

// Points are numbered (y - 1) * size + (x - 1); nodes from 0.
struct ViewData {
  int size = 19;
  std::vector<std::int32_t> parent;  // -1 for the root
  // The children of node k, in order: child_list[child_first[k]] up to
  // child_first[k + 1].
  std::vector<std::int32_t> child_first, child_list;
  // The changes of node k are change_point/change_value[change_first[k]]
  // up to change_first[k + 1]; a value is what the point holds after it
  // (0 empty, 1 black, 2 white).
  std::vector<std::int32_t> change_first;
  std::vector<std::int32_t> change_point;
  std::vector<std::int32_t> change_value;
  // Stones taken off the board by captures up to the node.
  std::vector<std::int32_t> captured_black, captured_white;
  // The move of the node: its point (-1 for a pass, -2 when the node has
  // no move), colour (0 for none) and the number of moves played up to it.
  std::vector<std::int32_t> move_point, move_color, move_number;
  std::vector<std::string> comment;  // the node's C, "" when none
  // Markup, one row per point: LB, TR, SQ, CR, MA, SL, DD.
  std::vector<std::int32_t> mark_node, mark_point;
  std::vector<std::string> mark_type, mark_label;
  // Root values of the header (players, ranks, result, date, event, ...).
  std::vector<std::string> header_id, header_value;
  // What could not be shown: the node (-1 for the whole game) and why.
  std::vector<std::int32_t> fault_node;
  std::vector<std::string> fault_message;
};

// The view of a game whose tree is sound (record::CheckGame). All strings
// are valid UTF-8.
void ViewGame(const record::GameView& game, ViewData& out);

// Makes a tree of a game whose parents, children lists or property rows do
// not agree (FromR refused it), keeping what it can: the parent of each node
// as its parent vector names it, else as a children list does, each node
// that the root does not reach put under the root, the children in the
// order of their lists; property rows of nodes the game does not have
// dropped. False when there is no node. `notes` says what was done.
bool RepairTree(std::vector<std::int32_t>& parent, FlatLists<std::int32_t>& children,
                record::Properties& properties, std::vector<std::string>& notes);

// The view of what is no game: an empty board of one node, the fault
// named.
void FaultOnly(const std::string& message, ViewData& out);

// Adds a fault of the whole game in front of the others.
void NoteFault(const std::string& message, ViewData& out);

// The view as the page reads it: one JSON object whose members are the
// arrays above (comments only of the nodes that have one, as comment_node
// and comment). Characters that could end a script element or a line of
// JavaScript are written as escapes.
std::string ViewJson(const ViewData& data);

}  // namespace view
}  // namespace ishikor

#endif
