// The peers measured beside ishikor: @sabaki/sgf (parser) and
// @sabaki/go-board (board).
//
//   node peers.js prep OUTDIR
//     reads OUTDIR/list-corpus (one record file per line), writes
//     OUTDIR/list-parsed: the records the peer parses; OUTDIR/mainlines.tsv:
//     the stones of the main line of each of them: record (line number in
//     list-parsed), ismove, x, y, color (1-based points, 0 0 for a pass;
//     color 1 black, 2 white, 0 cleared); and OUTDIR/mainlines-size.tsv:
//     record and board size.
//     It also writes OUTDIR/list-replayed: the records of list-parsed whose
//     main line the board replays.
//   node --expose-gc peers.js bench OUTDIR REPS
//     prints "figure seconds count" lines: medians of REPS timed runs after
//     one warm-up run, timed with process.hrtime.
//   node --expose-gc peers.js files LIST REPS BUDGET
//     the peers file by file over the records of LIST, as a user reads a
//     collection: "parse seconds files" (read and parse every file),
//     "replay seconds files moves" (read, parse and replay the main line:
//     setup stones, then the moves) and "stringify seconds files" (the
//     parsed trees of every file back to SGF text). Medians of up to REPS timed runs after
//     one warm-up run; a figure stops taking runs once its timed runs have
//     used BUDGET seconds, and when the warm-up alone took more than a tenth
//     of BUDGET it counts as the first timed run (a run over thousands of
//     files warms itself up). The number of runs is printed last. A file
//     that does not parse, or whose main line holds an illegal move, stops
//     it with an error naming the file: a run that ends is also the check
//     that both peers read every file of LIST.
'use strict'
const fs = require('fs')
const path = require('path')
const sgf = require('@sabaki/sgf')
const Board = require('@sabaki/go-board')

const moveOptions = {preventSuicide: true, preventOverwrite: true}

// The median; of an even number of values, the mean of the middle two.
function median(xs) {
  const s = xs.slice().sort((a, b) => a - b)
  const h = Math.floor(s.length / 2)
  return s.length % 2 ? s[h] : (s[h - 1] + s[h]) / 2
}

// Reads a file so that every byte is one character, as the R side sees it.
function readText(file) {
  return fs.readFileSync(file, 'latin1')
}

function measure(reps, run) {
  const times = []
  for (let r = 0; r <= reps; r++) {
    if (global.gc) global.gc()
    const t0 = process.hrtime.bigint()
    run()
    const t1 = process.hrtime.bigint()
    if (r > 0) times.push(Number(t1 - t0) / 1e9)
  }
  return median(times)
}

// The same with a time budget (see the head of the file); answers the median
// and the number of timed runs.
function measureBudget(reps, budget, run) {
  if (global.gc) global.gc()
  let t0 = process.hrtime.bigint()
  run()
  let t = Number(process.hrtime.bigint() - t0) / 1e9
  const times = t > budget / 10 ? [t] : []
  let used = times.length ? t : 0
  while (times.length < reps && (times.length === 0 || used < budget)) {
    if (global.gc) global.gc()
    t0 = process.hrtime.bigint()
    run()
    t = Number(process.hrtime.bigint() - t0) / 1e9
    times.push(t)
    used += t
  }
  return [median(times), times.length]
}

function corpusFiles(outdir, list = 'list-corpus') {
  return fs.readFileSync(path.join(outdir, list), 'utf8')
    .split('\n').filter(s => s.length > 0)
}

// The stones of the main line (first child at every fork) of the first
// game tree of a record: setup first within a node, then its move.
function mainLine(text) {
  const trees = sgf.parse(text)
  if (trees.length === 0) return null
  let node = trees[0]
  const size = node.data.SZ ? node.data.SZ[0] : '19'
  if (!/^[0-9]+$/.test(size)) return null
  const n = parseInt(size, 10)
  const stones = []
  const onBoard = v => v[0] >= 0 && v[0] < n && v[1] >= 0 && v[1] < n
  while (node) {
    for (const [prop, color] of [['AE', 0], ['AB', 1], ['AW', 2]]) {
      for (const value of node.data[prop] || []) {
        for (const v of sgf.parseCompressedVertices(value)) {
          if (onBoard(v)) stones.push([false, v[0] + 1, v[1] + 1, color])
        }
      }
    }
    for (const [prop, color] of [['B', 1], ['W', 2]]) {
      for (const value of node.data[prop] || []) {
        const v = value === '' ? [-1, -1] : sgf.parseVertex(value)
        if (onBoard(v)) stones.push([true, v[0] + 1, v[1] + 1, color])
        else stones.push([true, 0, 0, color])
      }
    }
    node = node.children[0]
  }
  return {size: n, stones}
}

function sign(color) {
  return color === 1 ? 1 : color === 2 ? -1 : 0
}

// Replays one sequence of stones; setup stones are set on the board, moves
// go through makeMove. Returns the number of moves played.
function replay(size, stones) {
  let board = Board.fromDimensions(size)
  let moves = 0
  for (const [ismove, x, y, color] of stones) {
    if (ismove) {
      board = board.makeMove(sign(color), x === 0 ? [-1, -1] : [x - 1, y - 1],
                             moveOptions)
      moves++
    } else {
      board.set([x - 1, y - 1], sign(color))
    }
  }
  return moves
}

const setupProps = [['AE', 0], ['AB', 1], ['AW', -1]]
const moveProps = [['B', 1], ['W', -1]]

// Reads and parses one file and replays the main line of its first game
// tree on the board, setup stones of a node before its move; answers the
// board and the number of moves. An illegal move throws.
function replayFile(file) {
  const trees = sgf.parse(readText(file))
  if (trees.length === 0) return {board: null, moves: 0}
  let node = trees[0]
  const size = node.data.SZ ? parseInt(node.data.SZ[0], 10) : 19
  let board = Board.fromDimensions(size)
  const onBoard = v => v[0] >= 0 && v[0] < size && v[1] >= 0 && v[1] < size
  let moves = 0
  while (node) {
    for (const [prop, s] of setupProps) {
      const values = node.data[prop]
      if (!values) continue
      for (const value of values) {
        for (const v of sgf.parseCompressedVertices(value)) {
          if (onBoard(v)) board.set(v, s)
        }
      }
    }
    for (const [prop, s] of moveProps) {
      const values = node.data[prop]
      if (!values) continue
      for (const value of values) {
        const v = value === '' ? [-1, -1] : sgf.parseVertex(value)
        board = board.makeMove(s, onBoard(v) ? v : [-1, -1], moveOptions)
        moves++
      }
    }
    node = node.children[0]
  }
  return {board, moves}
}

function prep(outdir) {
  const all = corpusFiles(outdir)
  // The records the peer parses at all (it refuses text before the first
  // game tree); both sides parse exactly these.
  const files = all.filter(file => {
    try {
      sgf.parse(readText(file))
      return true
    } catch (e) {
      return false
    }
  })
  fs.writeFileSync(path.join(outdir, 'list-parsed'), files.join('\n') + '\n')
  console.log(`corpus: ${all.length} records, the peer parses ${files.length}`)
  const rows = []
  const sizes = []
  let skipped = 0
  files.forEach((file, i) => {
    let line = null
    try {
      line = mainLine(readText(file))
      if (line) replay(line.size, line.stones)
    } catch (e) {
      line = null
    }
    if (!line || line.stones.length === 0) {
      skipped++
      return
    }
    sizes.push(`${i + 1}\t${line.size}`)
    for (const [ismove, x, y, color] of line.stones) {
      rows.push(`${i + 1}\t${ismove ? 1 : 0}\t${x}\t${y}\t${color}`)
    }
  })
  fs.writeFileSync(path.join(outdir, 'mainlines.tsv'), rows.join('\n') + '\n')
  fs.writeFileSync(path.join(outdir, 'mainlines-size.tsv'), sizes.join('\n') + '\n')
  console.log(`main lines: ${sizes.length} records, ${skipped} skipped`)
  const replayed = files.filter(file => {
    try {
      return replayFile(file).board !== null
    } catch (e) {
      return false
    }
  })
  fs.writeFileSync(path.join(outdir, 'list-replayed'), replayed.join('\n') + '\n')
}

// The peers file by file over the records of a list.
function files(list, reps, budget) {
  const names = fs.readFileSync(list, 'utf8').split('\n').filter(s => s.length > 0)
  const each = work => () => {
    for (const f of names) {
      try {
        work(f)
      } catch (e) {
        console.error(`${f}: ${e.message}`)
        process.exit(1)
      }
    }
  }
  const [tParse, nParse] = measureBudget(reps, budget, each(f => sgf.parse(readText(f))))
  let moves = 0
  const [tReplay, nReplay] = measureBudget(reps, budget, () => {
    moves = 0
    each(f => { moves += replayFile(f).moves })()
  })
  // Writing: every file's trees, parsed beforehand, back to SGF text.
  const parsed = names.map(f => sgf.parse(readText(f)))
  const [tWrite, nWrite] = measureBudget(reps, budget, () => {
    for (const trees of parsed) sgf.stringify(trees)
  })
  console.log(`parse ${tParse} ${names.length} ${nParse}`)
  console.log(`replay ${tReplay} ${names.length} ${moves} ${nReplay}`)
  console.log(`stringify ${tWrite} ${names.length} ${nWrite}`)
}

function readMainLines(outdir) {
  const size = new Map()
  for (const l of fs.readFileSync(path.join(outdir, 'mainlines-size.tsv'), 'utf8').split('\n')) {
    if (!l) continue
    const [r, s] = l.split('\t').map(Number)
    size.set(r, {size: s, stones: []})
  }
  for (const l of fs.readFileSync(path.join(outdir, 'mainlines.tsv'), 'utf8').split('\n')) {
    if (!l) continue
    const [r, m, x, y, c] = l.split('\t').map(Number)
    size.get(r).stones.push([m === 1, x, y, c])
  }
  return [...size.values()]
}

// The tree of big.sgf: parent vector and one move per node but the root.
function readTree(outdir) {
  const parent = fs.readFileSync(path.join(outdir, 'big.parent'), 'utf8')
    .split('\n').filter(s => s.length > 0).map(Number)
  const n = parent.length
  const children = Array.from({length: n}, () => [])
  for (let v = 1; v < n; v++) children[parent[v] - 1].push(v)
  const move = new Array(n).fill(null)
  for (const l of fs.readFileSync(path.join(outdir, 'big.stones'), 'utf8').split('\n')) {
    if (!l) continue
    const [node, x, y, c] = l.split(' ').map(Number)
    move[node - 1] = [sign(c), [x - 1, y - 1]]
  }
  return {children, move}
}

// Depth-first replay of the whole tree: every node's move is made on the
// board of its parent.
function replayTree(tree) {
  const stack = [[0, Board.fromDimensions(19)]]
  let moves = 0
  while (stack.length > 0) {
    const [v, parentBoard] = stack.pop()
    let board = parentBoard
    const m = tree.move[v]
    if (m) {
      board = parentBoard.makeMove(m[0], m[1], moveOptions)
      moves++
    }
    const kids = tree.children[v]
    for (let i = kids.length - 1; i >= 0; i--) stack.push([kids[i], board])
  }
  return moves
}

function bench(outdir, reps) {
  const out = []
  const big = readText(path.join(outdir, 'big.sgf'))
  let nodes = 0
  const tBig = measure(reps, () => {
    nodes = 0
    const trees = sgf.parse(big)
    const stack = trees.slice()
    while (stack.length) {
      const n = stack.pop()
      nodes++
      for (const c of n.children) stack.push(c)
    }
  })
  out.push(`sgf_big ${tBig} ${nodes}`)

  const bigTrees = sgf.parse(big)
  let written = 0
  const tWrite = measure(reps, () => { written = sgf.stringify(bigTrees).length })
  out.push(`stringify_big ${tWrite} ${written}`)

  const texts = corpusFiles(outdir, 'list-parsed').map(readText)
  const tCorpus = measure(reps, () => {
    for (const t of texts) sgf.parse(t)
  })
  out.push(`sgf_corpus ${tCorpus} ${texts.length}`)

  const tree = readTree(outdir)
  let moves = 0
  const tTree = measure(reps, () => { moves = replayTree(tree) })
  out.push(`board_tree ${tTree} ${moves}`)

  const lines = readMainLines(outdir)
  let lineMoves = 0
  const tLines = measure(reps, () => {
    lineMoves = 0
    for (const l of lines) lineMoves += replay(l.size, l.stones)
  })
  out.push(`board_mainlines ${tLines} ${lineMoves}`)
  console.log(out.join('\n'))
}

const [mode, outdir, reps, budget] = process.argv.slice(2)
if (mode === 'prep') prep(outdir)
else if (mode === 'bench') bench(outdir, parseInt(reps || '5', 10))
else if (mode === 'files') files(outdir, parseInt(reps || '5', 10), parseFloat(budget || '60'))
else {
  console.error('usage: node peers.js prep|bench OUTDIR [REPS] | files LIST REPS BUDGET')
  process.exit(2)
}
