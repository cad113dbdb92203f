# view(): the data the page gets (each node's changes to the board), the
# widget, and the page itself in headless chromium.

# A 9 x 9 game with setup, a capture, markup, comments and two variations;
# every node after the root holds one move, so that node i + 1 of the main
# line is the position after move i.
view_sgf <- paste0(
  "(;SZ[9]PB[Black]BR[3d]PW[White]WR[4d]RE[B+R]DT[2026-12-25]EV[Test cup]",
  "AB[ba]AW[aa]C[the start];B[ab];W[ee];B[cc]TR[cc][ee]LB[dd:x]CR[ab]",
  "C[marks here];W[dc](;B[gg];W[hh])(;B[gh]C[second variation];W[hg]))")

# The view data of a game as the page reads it.
view_data <- function(game) {
  skip_if_not_installed("jsonlite")
  jsonlite::fromJSON(.Call("ishikor_view_data", game, PACKAGE = "ishikor")$json)
}

# The board at every node from the view data: the changes of the path
# from the root applied in order.
view_boards <- function(data) {
  n <- length(data$parent)
  boards <- vector("list", n)
  for (k in seq_len(n)) {
    board <- if (data$parent[k] < 0L) integer(data$size^2) else boards[[data$parent[k] + 1L]]
    at <- seq_len(data$change_first[k + 1L] - data$change_first[k]) + data$change_first[k]
    board[data$change_point[at] + 1L] <- data$change_value[at]
    boards[[k]] <- board
  }
  boards
}

# The stones of a position as the page names them ("C7:B").
position_stones <- function(p) {
  at <- which(p$board > 0L, arr.ind = TRUE)
  sort(paste0(column_labels(p$size)[at[, 2L]], row_labels(p$size)[at[, 1L]], ":",
              c("B", "W")[p$board[at]]))
}

test_that("the view data replays every node as position() does", {
  games <- list(read_sgf(text = view_sgf),
                read_sgf(demo_path()),
                read_sgf(text = "(;SZ[5]AB[aa:bc]AE[bb](;W[cb];B[];W[cc])(;W[ee]AE[aa]))"))
  for (g in games) {
    data <- view_data(g)
    boards <- view_boards(data)
    for (k in seq_along(g$parent)) {
      p <- position(g, node = k)
      expect_equal(boards[[k]], as.vector(t(p$board)), label = sprintf("board at node %d", k))
      expect_equal(c(data$captured_black[k], data$captured_white[k]), unname(p$captured))
      expect_equal(data$move_number[k], p$move)
    }
    expect_equal(data$parent + 1L, c(0L, g$parent[-1L]))
  }
  data <- view_data(games[[1L]])
  expect_equal(data$move_point[2:3] + 1L, c(10L, 41L))
  expect_equal(data$move_color[1:3], c(0L, 1L, 2L))
  expect_equal(data$comment_node, c(0L, 3L, 7L))
  expect_equal(data$comment, c("the start", "marks here", "second variation"))
  expect_equal(data$mark_type, c("TR", "TR", "LB", "CR"))
  expect_equal(data$mark_node, rep(3L, 4L))
  expect_equal(data$mark_label[3L], "x")
  expect_equal(data$header_value[match(c("PB", "WR", "EV"), data$header_id)],
               c("Black", "4d", "Test cup"))
  expect_length(data$fault_message, 0L)
})

test_that("a broken game shows every node it can, its faults named", {
  sgf <- paste0("(;SZ[9]TR[zz]LB[aa]CR[a];B[aa];W[aa]MA[bb];B[bb]",
                "(;W[x]AB[q];B[cc])(;W[jj]))")
  g <- read_sgf(text = sgf)
  data <- view_data(g)
  expect_equal(data$fault_message, c(
    "node 1: TR[zz] is off the board", "node 1: LB[aa] has no label",
    "node 1: CR[a] is not a point", "node 5: W[x] is not a point",
    "node 5: AB[q] is not a point",
    "move 2 (node 3): W[aa] on an occupied point, left out",
    "move 3 (node 7): W[jj] off the board, left out"))
  expect_equal(data$fault_node, c(0L, 0L, 0L, 4L, 4L, 2L, 6L))
  boards <- view_boards(data)
  # The nodes after the faults are shown: B[bb] and B[cc] stand.
  expect_equal(boards[[6L]][c(1L, 11L, 21L)], c(1L, 1L, 1L))
  expect_equal(data$mark_type, "MA")
  # A bad board size shows the game on 19 lines; strings that are not
  # UTF-8 come out valid.
  bad <- read_sgf(text = "(;SZ[19:13]C[x];B[aa])")
  bad$properties$value[2L] <- "Jos\xe9"
  data <- view_data(bad)
  expect_equal(data$size, 19L)
  expect_match(data$fault_message, "shown on 19 lines", all = FALSE)
  expect_match(data$fault_message, "not valid UTF-8: shown with U\\+FFFD", all = FALSE)
  expect_true(validUTF8(data$comment[1L]))
  expect_equal(data$comment[1L], "Jos\ufffd")
})

test_that("the view data keeps any string as it is and can end no script", {
  skip_if_not_installed("jsonlite")
  text <- paste0("</script><b>\"q\" \\ &amp; \u2028 \u2029 ", "\001\t\n",
                 " \u56f2 \U0001F600")
  g <- read_sgf(text = "(;SZ[9]C[x];B[aa])")
  g$properties$value[2L] <- text
  g$properties$id[1L] <- "PB"
  g$properties$value[1L] <- text
  json <- .Call("ishikor_view_data", g, PACKAGE = "ishikor")$json
  expect_false(grepl("[<>&\u2028\u2029]", json))
  expect_false(grepl("\001", json, fixed = TRUE))
  data <- jsonlite::fromJSON(json)
  expect_equal(data$comment, text)
  expect_equal(data$header_value, text)
})

test_that("view() makes a widget starting at a node or move, or names the fault", {
  skip_if_not_installed("htmlwidgets")
  skip_if_not_installed("jsonlite")
  g <- read_sgf(text = view_sgf)
  w <- view(g)
  expect_s3_class(w, c("ishikor_view", "htmlwidget"))
  expect_equal(w$x$start, 0L)
  expect_equal(view(g, move = 3)$x$start, 3L)
  expect_equal(view(g, node = 8)$x$start, 7L)
  expect_equal(jsonlite::fromJSON(w$x$json)$comment_node, c(0L, 3L, 7L))
  expect_error(view(g, node = 99), "from 1 to 9", class = "ishikor_argument_error")
  expect_error(view(g, node = 2, move = 2), class = "ishikor_argument_error")
  expect_error(view(g, move = 40), "main line has 6 moves")
  expect_error(view(list()), "must be a game")
})

test_that("a game whose tree does not hold together is shown as far as its parts agree", {
  skip_if_not_installed("jsonlite")
  g <- read_sgf(text = view_sgf)
  # A children list that lost a child: the parents still give the tree,
  # and every position is the game's.
  lost <- g
  lost$children[[2L]] <- integer(0)
  data <- view_data(lost)
  expect_match(data$fault_message[1L], "^the game's tree is broken \\(node 3 has parent 2, but children\\[\\[2\\]\\] does not list it")
  expect_equal(data$parent + 1L, c(0L, g$parent[-1L]))
  boards <- view_boards(data)
  for (k in seq_along(g$parent)) {
    expect_equal(boards[[k]], as.vector(t(position(g, node = k)$board)))
  }
  # A parent that makes a cycle: the nodes the root no longer reaches are
  # put under it; rows of nodes the game does not have are left out.
  cycle <- g
  cycle$parent[3L] <- 7L
  cycle$properties$node[1L] <- 40L
  data <- view_data(cycle)
  expect_match(data$fault_message[1L], "7 nodes the root does not reach put under it")
  expect_match(data$fault_message[1L], "1 property rows of nodes it does not have left out")
  expect_equal(data$parent[c(1L, 2L, 3L, 8L)], c(-1L, 0L, 0L, 0L))
  expect_length(data$parent, 9L)
  # Properties that cannot be read: the tree without them.
  bare <- g
  bare$properties <- "x"
  data <- view_data(bare)
  expect_length(data$parent, 9L)
  expect_length(data$change_point, 0L)
  expect_match(data$fault_message[1L], "'properties' is not a data frame: shown without its properties")
  # No game at all.
  for (nothing in list(list(), NULL, 1:3, list(parent = integer(), children = list()))) {
    data <- view_data(nothing)
    expect_length(data$parent, 1L)
    expect_match(data$fault_message, "^the game cannot be shown: ")
  }
  w <- view(cycle)
  expect_match(jsonlite::fromJSON(w$x$json)$fault_message[1L], "^the game's tree is broken")
})

test_that("view_node sends the node to the page of a Shiny app", {
  sent <- NULL
  session <- list(ns = function(id) paste0("mod-", id),
                  sendCustomMessage = function(type, message) sent <<- list(type, message))
  view_node(session, "board", 5)
  expect_equal(sent, list("ishikor-view-node", list(id = "mod-board", node = 5L)))
  expect_error(view_node(session, "board", 0), class = "ishikor_argument_error")
})

# Chromium and node as the browser check finds them, or "".
chromium_path <- function() {
  found <- c(Sys.getenv("CHROMIUM"), Sys.which("chromium"), Sys.which("chromium-browser"))
  found <- found[nzchar(found) & file.exists(found)]
  if (length(found)) found[[1L]] else ""
}

# The node modules of tests/browser, installed from its lock file when
# missing (an install a network fault cuts short is tried again).
# ISHIKOR_BROWSER_MODULES names another such folder whose modules are
# installed, as R CMD check's copy of the tests uses the source tree's.
browser_modules <- function() {
  given <- Sys.getenv("ISHIKOR_BROWSER_MODULES")
  if (nzchar(given) && dir.exists(file.path(given, "node_modules", "puppeteer-core")) &&
      file.exists(file.path(given, "check-view.js"))) {
    return(normalizePath(given))
  }
  dir <- normalizePath(file.path(getwd(), "..", "browser"), mustWork = FALSE)
  if (!file.exists(file.path(dir, "package-lock.json"))) return("")
  if (!dir.exists(file.path(dir, "node_modules", "puppeteer-core"))) {
    npm <- Sys.which("npm")
    if (!nzchar(npm)) return("")
    for (try in 1:3) {
      out <- system2(npm, c("ci", "--no-audit", "--no-fund", "--loglevel=error",
                            "--prefix", shQuote(dir)), stdout = TRUE, stderr = TRUE,
                     env = "PUPPETEER_SKIP_DOWNLOAD=1")
      if (is.null(attr(out, "status"))) break
      Sys.sleep(5 * try)
    }
    if (!is.null(attr(out, "status"))) stop(paste(c("npm ci failed:", out), collapse = "\n"))
  }
  dir
}

# Saves a widget as a page: self-contained when pandoc is there, else with
# its files beside it.
save_page <- function(widget, dir, name) {
  file <- file.path(dir, paste0(name, ".html"))
  htmlwidgets::saveWidget(widget, file, selfcontained = nzchar(Sys.which("pandoc")),
                          libdir = paste0(name, "_files"), title = name)
  paste0("file://", normalizePath(file))
}

# Skips unless node, npm and chromium are there.
needs_browser <- function() {
  skip_if_not_installed("htmlwidgets")
  skip_if_not_installed("jsonlite")
  skip_if(!nzchar(Sys.which("node")), "node is not installed: the browser check needs node")
  skip_if(!nzchar(chromium_path()), "chromium is not installed: the browser check needs it")
  skip_if(!nzchar(browser_modules()), "npm is not installed: the browser check needs it")
}

# Runs the pages' steps in chromium (tests/browser/check-view.js); the
# mismatches found.
run_browser <- function(pages, dir) {
  shots <- Sys.getenv("ISHIKOR_SCREENSHOTS")
  cases <- list(chromium = chromium_path(),
                screenshots = if (nzchar(shots)) normalizePath(shots) else "", pages = pages)
  cases_file <- file.path(dir, "cases.json")
  results_file <- file.path(dir, "results.json")
  writeLines(jsonlite::toJSON(cases, auto_unbox = TRUE, null = "null"), cases_file)
  out <- system2(Sys.which("node"), c(shQuote(file.path(browser_modules(), "check-view.js")),
                                      shQuote(cases_file), shQuote(results_file)),
                 stdout = TRUE, stderr = TRUE,
                 # Under make sanitize the browser is not run on the
                 # sanitizer runtimes the R process is preloaded with.
                 env = "LD_PRELOAD=")
  expect_null(attr(out, "status"), label = paste(out, collapse = "\n"))
  if (!file.exists(results_file)) return("no results")
  as.character(unlist(jsonlite::fromJSON(results_file)$failures))
}

test_that("the page shows each position, variation, comment and mark, and runs no string", {
  needs_browser()
  dir <- tempfile("view-pages")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  g <- read_sgf(text = view_sgf)
  stones <- function(...) position_stones(position(g, ...))
  marks <- function(p) {
    m <- p$markup
    sort(paste0(m$type, ":", column_labels(p$size)[m$x], row_labels(p$size)[m$y]))
  }
  replay <- list(name = "replay", url = save_page(view(g), dir, "replay"), steps = c(
    list(list(expect = list(node = 1L, stones = stones(node = 1),
                            comment = "the start",
                            contains = list(header = "Black (3d)", status = "Captured: 0 black, 0 white")))),
    lapply(1:6, function(i) {
      list(key = "ArrowRight", expect = list(move = i, stones = stones(move = i)))
    }),
    list(list(key = "Home", expect = list(node = 1L, stones = stones(node = 1))),
         list(key = "ArrowRight", times = 3L,
              expect = list(node = 4L, comment = "marks here", labels = "x",
                            marks = marks(position(g, node = 4)),
                            contains = list(status = "Captured: 0 black, 1 white")),
              screenshot = "marks.png"),
         list(key = "End", expect = list(node = 7L, stones = stones(node = 7))),
         list(key = "ArrowLeft", times = 2L, expect = list(node = 5L, variations = 2L)),
         list(click = "[data-variation=\"2\"]",
              expect = list(node = 8L, stones = stones(node = 8), comment = "second variation")),
         list(key = "ArrowRight", expect = list(node = 9L, stones = stones(node = 9))),
         list(key = "ArrowUp", expect = list(node = 6L, stones = stones(node = 6))),
         list(key = "ArrowDown", expect = list(node = 8L, stones = stones(node = 8))),
         # The tree: node 4 (depth 3) on the first lane, node 9 (depth 6)
         # on the second; 14 pixels a step, from the upper left.
         list(clickAt = list(selector = ".iv-tree", x = 3 * 14 + 7, y = 7),
              expect = list(node = 4L, stones = stones(node = 4))),
         list(clickAt = list(selector = ".iv-tree", x = 6 * 14 + 7, y = 14 + 7),
              expect = list(node = 9L, stones = stones(node = 9))))))
  phone <- list(name = "phone", width = 390L, height = 800L,
                url = save_page(view(g, node = 8), dir, "phone"),
                steps = list(list(check = ".iv-numbers-toggle input",
                                  expect = list(node = 8L, stones = stones(node = 8)),
                                  screenshot = "phone.png")))
  hostile_comment <- "<script>window.__pwned = 1</script><img src=x onerror=\"window.__pwned = 2\">"
  hostile <- read_sgf(text = paste0(
    "(;SZ[9]PB[<img src=y onerror=\"window.__pwned = 3\">]EV[\u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u202e]",
    "C[", hostile_comment, "]LB[cc:<b>];B[aa]TR[zz];W[aa])"))
  bad <- list(name = "hostile", url = save_page(view(hostile), dir, "hostile"), steps = list(
    list(expect = list(node = 1L, comment = hostile_comment, pwned = NULL, labels = "<b>",
                       contains = list(header = "<img src=y", faults = "TR[zz] is off the board"))),
    list(key = "ArrowRight", times = 2L,
         expect = list(node = 3L, stones = "A9:B", pwned = NULL,
                       contains = list(faults = "W[aa] on an occupied point")),
         screenshot = "faults.png")))
  expect_equal(run_browser(list(replay, phone, bad), dir), character())
})

test_that("in a Shiny app the server hears the node shown and can set it", {
  needs_browser()
  skip_if_not_installed("shiny")
  dir <- tempfile("view-app")
  dir.create(dir)
  pid_file <- file.path(dir, "pid")
  port <- sample(20000:40000, 1L)
  app <- file.path(dir, "app.R")
  writeLines(c(
    "library(shiny); library(ishikor)",
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(pid_file)),
    sprintf("game <- read_sgf(text = %s)", deparse(view_sgf)),
    "ui <- fluidPage(actionButton('go', 'go'), textOutput('shown'), viewOutput('board'))",
    "server <- function(input, output, session) {",
    "  output$board <- renderView(view(game))",
    "  output$shown <- renderText(paste('node', input$board_node))",
    "  observeEvent(input$go, view_node(session, 'board', 8))",
    "}",
    sprintf("runApp(shinyApp(ui, server), port = %d, launch.browser = FALSE)", port)), app)
  system2(file.path(R.home("bin"), "Rscript"), shQuote(app), wait = FALSE,
          stdout = file.path(dir, "log"), stderr = file.path(dir, "log"))
  on.exit({
    if (file.exists(pid_file)) tools::pskill(as.integer(readLines(pid_file)))
    unlink(dir, recursive = TRUE)
  })
  url <- sprintf("http://127.0.0.1:%d/", port)
  up <- FALSE
  for (i in 1:100) {
    up <- tryCatch({ suppressWarnings(readLines(url, warn = FALSE)); TRUE }, error = function(e) FALSE)
    if (up) break
    Sys.sleep(0.2)
  }
  expect_true(up, label = paste(readLines(file.path(dir, "log")), collapse = "\n"))
  page <- list(name = "shiny", url = url, local = url, steps = list(
    list(waitText = list(selector = "#shown", text = "node 1")),
    list(key = "ArrowRight", times = 2L, waitText = list(selector = "#shown", text = "node 3")),
    list(click = "#go", waitText = list(selector = "#shown", text = "node 8"),
         expect = list(node = 8L, stones = position_stones(position(read_sgf(text = view_sgf), node = 8))))))
  expect_equal(run_browser(list(page), dir), character())
})
