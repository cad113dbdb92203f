// The library's C interface: the .Call entry points, exported by name
// (nothing is registered with R). The fifteen original ones are defined in
// src/entry/entry_points.cpp, those of the reading path in
// src/entry/reading.cpp, ishikor_write_file in src/entry/files.cpp, the paths' in
// src/entry/paths.cpp, the wire format's in src/entry/wire.cpp, the
// viewer's in src/entry/view.cpp, the search's in src/entry/search.cpp.
#ifndef ISHIKOR_ISHIKOR_H
#define ISHIKOR_ISHIKOR_H

#include <Rinternals.h>

#ifdef __cplusplus
extern "C" {
#endif

SEXP ishikor_char_to_coord(SEXP charvec);
SEXP ishikor_children_to_parentC(SEXP children);
SEXP ishikor_expand_rectangle(SEXP rectvec);
SEXP ishikor_get_branchpath(SEXP parent, SEXP nodeid, SEXP one_based);
SEXP ishikor_get_movenumber(SEXP ismove, SEXP children, SEXP one_based);
SEXP ishikor_get_transitions(SEXP boardsize, SEXP ismove, SEXP x, SEXP y, SEXP color, SEXP nodeid);
SEXP ishikor_get_transitiontree(SEXP boardsize, SEXP ismove, SEXP x, SEXP y, SEXP color, SEXP nodeid, SEXP children, SEXP one_based);
SEXP ishikor_kobanto_test(SEXP nodeid);
SEXP ishikor_make_sgftree(SEXP sgf, SEXP node_tree);
SEXP ishikor_parent_to_childrenC(SEXP parent);
SEXP ishikor_prune_sgf(SEXP sgf, SEXP keep_first);
SEXP ishikor_sgftree_test(SEXP sgf);
SEXP ishikor_tree_compressor(SEXP children, SEXP one_based);
SEXP ishikor_validate_children(SEXP children);
SEXP ishikor_validate_parent(SEXP parent);

// The reading path of the R layer.
SEXP ishikor_board_size(SEXP game);
SEXP ishikor_boards(SEXP x, SEXP encoding, SEXP move, SEXP clamp, SEXP truncate, SEXP ko);
SEXP ishikor_game_info(SEXP x, SEXP encoding);
SEXP ishikor_main_line(SEXP game);
SEXP ishikor_moves(SEXP x, SEXP encoding, SEXP variations, SEXP ko);
SEXP ishikor_position(SEXP game, SEXP node, SEXP move, SEXP ko);
SEXP ishikor_read_records(SEXP sources, SEXP is_path, SEXP encoding, SEXP labels);
SEXP ishikor_read_games(SEXP sources, SEXP is_path, SEXP encoding, SEXP labels, SEXP points,
                        SEXP lean);
SEXP ishikor_replay(SEXP game, SEXP ko);
SEXP ishikor_stones(SEXP game, SEXP nodes);
SEXP ishikor_write_sgf(SEXP games, SEXP nodes);

// Writing files.
SEXP ishikor_write_file(SEXP text, SEXP path);
// The paths given to the table-making functions (src/entry/paths.cpp).
SEXP ishikor_folder_records(SEXP folder, SEXP absolute);
SEXP ishikor_path_kinds(SEXP paths);
SEXP ishikor_paths_pack(SEXP paths);
SEXP ishikor_paths_pack_chunks(SEXP paths, SEXP labels, SEXP first, SEXP last);
SEXP ishikor_paths_unpack(SEXP packed);
SEXP ishikor_claim_file(SEXP path);
// Tables sent from the workers packed, and bound packed (src/entry/wire.cpp).
SEXP ishikor_wire_bind(SEXP parts, SEXP rows, SEXP types, SEXP maps);
SEXP ishikor_wire_pack(SEXP columns);
SEXP ishikor_socket_nodelay(SEXP ports);

// The interactive viewer (src/entry/view.cpp).
SEXP ishikor_view_data(SEXP game);

// Searching a collection (entry/search.cpp).
SEXP ishikor_game_index(SEXP x, SEXP encoding);
SEXP ishikor_index_keys(SEXP key, SEXP key_game, SEXP threads);
SEXP ishikor_index_derive(SEXP size, SEXP count, SEXP indexed, SEXP changes, SEXP threads);
SEXP ishikor_index_checksum(SEXP index);
SEXP ishikor_index_join(SEXP parts, SEXP threads);
SEXP ishikor_heap_room(SEXP bytes);
SEXP ishikor_join_parts(SEXP parts, SEXP type, SEXP offsets);
SEXP ishikor_find_pattern(SEXP index, SEXP cells, SEXP width, SEXP height, SEXP where, SEXP both,
                          SEXP games, SEXP threads);
SEXP ishikor_duplicate_games(SEXP index);

#ifdef __cplusplus
}
#endif

#endif
