#' An interactive board for a game
#'
#' \code{view} shows a game on a board in the browser, the RStudio viewer
#' or a Shiny app (an htmlwidget): the stones with coordinates, the last
#' move marked and, on demand, the move numbers; buttons, a slider and the
#' arrow keys to go to the first, previous, next and last move (Home and
#' End too, up and down to change variation); the variations at the node,
#' listed and clickable, and a compact tree of the whole game to jump
#' anywhere; the comment of the node, the header of the game (players,
#' ranks, result, date, event), the captures and the markup of the node
#' (\code{LB}, \code{TR}, \code{SQ}, \code{CR}, \code{MA}, \code{SL},
#' \code{DD}).
#'
#' The page carries the game as the changes each node makes to the board,
#' computed natively in one walk over the tree, so that large trees open at
#' once. Every string of the record is shown as text. A stone that is
#' illegal, a value that is no point and markup off the board are left out
#' and named on the page; the rest of the game is shown. A game object
#' whose parents, children lists and properties do not agree is shown as
#' far as they do (nodes the root does not reach put under it), the fault
#' named first.
#'
#' \code{viewOutput} and \code{renderView} put the board in a Shiny app.
#' The node shown (from 1) is reported to the server as
#' \code{input$<outputId>_node}; \code{view_node} makes the board of a
#' running app show another node.
#'
#' @param x A game read by \code{\link{read_sgf}}.
#' @param node The node to show first (from 1); by default the root.
#' @param move Instead of \code{node}: the node of the main line where move
#'   number \code{move} is played.
#' @param width,height The size of the widget (CSS units or pixels); by
#'   default it fills its container.
#' @param elementId The id of the widget's element.
#' @return \code{view}: an htmlwidget of class \code{"ishikor_view"}.
#' @examples
#' path <- system.file("extdata", "gnugo-selfplay.sgf", package = "ishikor")
#' if (interactive()) view(read_sgf(path), move = 10)
#' @export
view <- function(x, node = NULL, move = NULL, width = NULL, height = NULL,
                 elementId = NULL) {
  check_game(x)
  if (!requireNamespace("htmlwidgets", quietly = TRUE)) {
    stop_ishikor("view() needs the package htmlwidgets", "ishikor_argument_error")
  }
  if (!is.null(move)) {
    if (!is.null(node)) argument_error("give 'node' or 'move', not both")
    check_count(move)
    # The node of the main line where the move is played, as position()
    # finds it (an illegal move before it: the node before that move).
    node <- suppressWarnings(position(x, move = move, illegal = "truncate"),
                             classes = "ishikor_truncated_warning")$node
  } else if (!is.null(node)) {
    check_node(node, x)
  }
  # The game travels as one JSON text made natively; the page parses it.
  data <- .Call("ishikor_view_data", x, PACKAGE = "ishikor")
  data <- list(json = data$json, start = if (is.null(node)) 0L else as.integer(node) - 1L,
               source = if (is.character(x$file) && length(x$file) == 1L &&
                            !is.na(x$file)) basename(x$file) else "")
  htmlwidgets::createWidget(
    "ishikor_view", data, width = width, height = height, package = "ishikor",
    elementId = elementId,
    sizingPolicy = htmlwidgets::sizingPolicy(
      defaultWidth = "100%", defaultHeight = 640, padding = 0,
      browser.fill = TRUE, viewer.fill = TRUE, knitr.figure = FALSE,
      knitr.defaultWidth = "100%", knitr.defaultHeight = 640))
}

#' @rdname view
#' @param outputId The name of the output (and of the input
#'   \code{<outputId>_node}).
#' @export
viewOutput <- function(outputId, width = "100%", height = "640px") {
  htmlwidgets::shinyWidgetOutput(outputId, "ishikor_view", width, height,
                                 package = "ishikor")
}

#' @rdname view
#' @param expr An expression giving a \code{view()}.
#' @param env The environment to evaluate \code{expr} in.
#' @param quoted Whether \code{expr} is quoted already.
#' @export
renderView <- function(expr, env = parent.frame(), quoted = FALSE) {
  if (!quoted) expr <- substitute(expr)
  htmlwidgets::shinyRenderWidget(expr, viewOutput, env, quoted = TRUE)
}

#' @rdname view
#' @param session The Shiny session.
#' @param id The output name of the board.
#' @export
view_node <- function(session, id, node) {
  check_string(id)
  check_count(node)
  if (node < 1) stop_ishikor("'node' must be a node number from 1", "ishikor_argument_error")
  session$sendCustomMessage("ishikor-view-node",
                            list(id = session$ns(id), node = as.integer(node)))
  invisible()
}
