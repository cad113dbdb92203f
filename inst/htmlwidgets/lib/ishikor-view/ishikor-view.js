// The interactive board of ishikor's view(). The game comes as the changes
// each node makes to the board of its parent; the board of the shown node
// is kept and moved along the tree by applying and undoing those changes.
// Every string of the record reaches the page through textContent or an
// attribute, never as markup.
(function () {
  "use strict";

  var SVG = "http://www.w3.org/2000/svg";
  var GO_LETTERS = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
  var SGF_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  var instances = {};

  // R's vectors of length one arrive as scalars, empty ones as [].
  function vec(v) {
    if (v === null || v === undefined) return [];
    return Array.isArray(v) ? v : [v];
  }

  function make(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function svg(tag, attrs) {
    var e = document.createElementNS(SVG, tag);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    return e;
  }

  function hoshi(size) {
    if (size < 7) return [];
    var d = size < 12 ? 3 : 4;
    var lines = [d, size + 1 - d];
    var mid = (size + 1) >> 1;
    if (size % 2 === 1 && size >= 15) lines.push(mid);
    var out = [];
    lines.forEach(function (x) { lines.forEach(function (y) { out.push([x, y]); }); });
    if (size % 2 === 1 && size < 15) out.push([mid, mid]);
    return out;
  }

  function IshikorView(el, x) {
    this.el = el;
    this.load(x);
    this.build();
    this.reset();
    this.goTo(Math.min(Math.max(x.start | 0, 0), this.n - 1));
    if (el.id) instances[el.id] = this;
  }

  IshikorView.prototype.load = function (given) {
    var x = typeof given.json === "string" ? JSON.parse(given.json) : given;
    var size = this.size = vec(x.size)[0] | 0;
    this.parent = vec(x.parent);
    var n = this.n = this.parent.length;
    this.childFirst = vec(x.child_first);
    this.childList = vec(x.child_list);
    this.changeFirst = vec(x.change_first);
    this.changePoint = vec(x.change_point);
    this.changeValue = vec(x.change_value);
    this.capturedBlack = vec(x.captured_black);
    this.capturedWhite = vec(x.captured_white);
    this.movePoint = vec(x.move_point);
    this.moveColor = vec(x.move_color);
    this.moveNumber = vec(x.move_number);
    this.source = given.source || "";
    var i;
    this.comment = {};
    var cn = vec(x.comment_node), ct = vec(x.comment);
    for (i = 0; i < cn.length; i++) this.comment[cn[i]] = ct[i];
    // Markup grouped by node.
    this.marks = {};
    var mn = vec(x.mark_node), mp = vec(x.mark_point), mt = vec(x.mark_type), ml = vec(x.mark_label);
    for (i = 0; i < mn.length; i++) {
      (this.marks[mn[i]] = this.marks[mn[i]] || []).push([mp[i], mt[i], ml[i]]);
    }
    this.header = {};
    var hi = vec(x.header_id), hv = vec(x.header_value);
    for (i = 0; i < hi.length; i++) this.header[hi[i]] = hv[i];
    this.faultNode = vec(x.fault_node);
    this.faultMessage = vec(x.fault_message);
    this.faultsAt = {};
    for (i = 0; i < this.faultNode.length; i++) {
      (this.faultsAt[this.faultNode[i]] = this.faultsAt[this.faultNode[i]] || []).push(this.faultMessage[i]);
    }
    // Depths and lanes of the tree, in one walk with an explicit stack: a
    // first child stays on its parent's lane, a later one opens a new lane.
    this.depth = new Int32Array(n);
    this.lane = new Int32Array(n);
    this.preferred = new Int32Array(n);
    var stack = n ? [0] : [], lanes = 0;
    while (stack.length) {
      var k = stack.pop();
      var p = this.parent[k];
      if (p >= 0) {
        this.depth[k] = this.depth[p] + 1;
        this.lane[k] = this.childList[this.childFirst[p]] === k ? this.lane[p] : ++lanes;
      }
      for (i = this.childFirst[k + 1] - 1; i >= this.childFirst[k]; i--) stack.push(this.childList[i]);
    }
    this.lanes = lanes + 1;
    this.maxDepth = 0;
    for (i = 0; i < n; i++) if (this.depth[i] > this.maxDepth) this.maxDepth = this.depth[i];
    this.columns = size <= 25 ? GO_LETTERS : SGF_LETTERS;
  };

  IshikorView.prototype.pointName = function (p) {
    var x = p % this.size, y = (p - x) / this.size;
    return this.columns.charAt(x) + String(this.size - y);
  };

  IshikorView.prototype.children = function (k) {
    return this.childList.slice(this.childFirst[k], this.childFirst[k + 1]);
  };

  // ---------------------------------------------------------------------
  // The page

  IshikorView.prototype.build = function () {
    var self = this, el = this.el, size = this.size;
    el.textContent = "";
    el.classList.add("ishikor-view");
    var root = this.root = make("div", "iv");
    root.tabIndex = 0;
    el.appendChild(root);
    this.headerBox = make("div", "iv-header");
    root.appendChild(this.headerBox);
    this.fillHeader();
    var main = make("div", "iv-main");
    root.appendChild(main);
    this.boardBox = make("div", "iv-board-box");
    main.appendChild(this.boardBox);
    var side = this.side = make("div", "iv-side");
    main.appendChild(side);

    // The board: wood, grid, hoshi and labels drawn once; stones, marks
    // and numbers in layers redrawn at each node.
    var board = this.board = svg("svg", {
      "class": "iv-board", viewBox: "-0.15 -0.15 " + (size + 1.3) + " " + (size + 1.3),
      role: "img", "aria-label": "Go board"
    });
    this.boardBox.appendChild(board);
    board.appendChild(svg("rect", { x: -0.1, y: -0.1, width: size + 1.2, height: size + 1.2,
      "class": "iv-wood" }));
    var grid = svg("g", { "class": "iv-grid" });
    for (var i = 1; i <= size; i++) {
      grid.appendChild(svg("line", { x1: 1, y1: i, x2: size, y2: i }));
      grid.appendChild(svg("line", { x1: i, y1: 1, x2: i, y2: size }));
    }
    board.appendChild(grid);
    hoshi(size).forEach(function (h) {
      board.appendChild(svg("circle", { cx: h[0], cy: h[1], r: 0.11, "class": "iv-hoshi" }));
    });
    var labels = svg("g", { "class": "iv-labels", "font-size": size > 25 ? 0.28 : 0.34 });
    for (i = 1; i <= size; i++) {
      var col = this.columns.charAt(i - 1), row = String(size + 1 - i);
      [[i, 0.3, col], [i, size + 0.9, col], [0.2, i + 0.12, row], [size + 0.8, i + 0.12, row]]
        .forEach(function (t) {
          var e = svg("text", { x: t[0], y: t[1], "text-anchor": "middle" });
          e.textContent = t[2];
          labels.appendChild(e);
        });
    }
    board.appendChild(labels);
    this.dimLayer = svg("g", { "class": "iv-dim-layer" });
    this.stoneLayer = svg("g", { "class": "iv-stones" });
    this.markLayer = svg("g", { "class": "iv-marks" });
    board.appendChild(this.dimLayer);
    board.appendChild(this.stoneLayer);
    board.appendChild(this.markLayer);
    board.addEventListener("click", function () { root.focus(); });

    // Status, controls and slider.
    this.status = make("div", "iv-status");
    side.appendChild(this.status);
    var controls = make("div", "iv-controls");
    side.appendChild(controls);
    function button(label, title, action, cls) {
      var b = make("button", "iv-button " + cls, label);
      b.type = "button";
      b.title = title;
      b.setAttribute("aria-label", title);
      b.addEventListener("click", function () { action(); root.focus(); });
      controls.appendChild(b);
      return b;
    }
    button("|\u25C0", "First (Home)", function () { self.first(); }, "iv-first");
    button("\u25C0", "Previous (left arrow)", function () { self.previous(); }, "iv-previous");
    button("\u25B6", "Next (right arrow)", function () { self.next(); }, "iv-next");
    button("\u25B6|", "Last (End)", function () { self.last(); }, "iv-last");
    var numbers = make("label", "iv-numbers-toggle");
    this.numbersBox = make("input");
    this.numbersBox.type = "checkbox";
    this.numbersBox.addEventListener("change", function () { self.drawStones(); });
    numbers.appendChild(this.numbersBox);
    numbers.appendChild(document.createTextNode(" numbers"));
    controls.appendChild(numbers);
    this.slider = make("input", "iv-slider");
    this.slider.type = "range";
    this.slider.min = 0;
    this.slider.setAttribute("aria-label", "Move along the line");
    this.slider.addEventListener("input", function () {
      var k = self.line[self.slider.value | 0];
      if (k !== undefined) self.goTo(k, true);
    });
    side.appendChild(this.slider);
    this.variationBox = make("div", "iv-variations");
    side.appendChild(this.variationBox);
    this.commentBox = make("div", "iv-comment");
    side.appendChild(this.commentBox);
    this.nodeFaults = make("div", "iv-node-faults");
    side.appendChild(this.nodeFaults);

    // The tree of the whole game, a window around the shown node.
    this.tree = make("canvas", "iv-tree");
    this.tree.setAttribute("aria-label", "Game tree; click a node to go there");
    side.appendChild(this.tree);
    this.tree.addEventListener("click", function (ev) { self.treeClick(ev); });

    this.faultBox = make("div", "iv-faults");
    this.faultBox.setAttribute("data-faults", String(this.faultMessage.length));
    if (this.faultMessage.length) {
      this.faultBox.appendChild(make("div", "iv-faults-title",
        this.faultMessage.length === 1 ? "1 fault in the record:" :
          this.faultMessage.length + " faults in the record:"));
      var list = make("ul");
      var shown = Math.min(this.faultMessage.length, 50);
      for (i = 0; i < shown; i++) {
        var item = make("li", "iv-fault", this.faultMessage[i]);
        var at = this.faultNode[i];
        if (at >= 0) {
          item.classList.add("iv-link");
          item.addEventListener("click", (function (k) {
            return function () { self.goTo(k); root.focus(); };
          })(at));
        }
        list.appendChild(item);
      }
      if (this.faultMessage.length > shown) {
        list.appendChild(make("li", "", "... and " + (this.faultMessage.length - shown) + " more"));
      }
      this.faultBox.appendChild(list);
    }
    side.appendChild(this.faultBox);

    this.onKey = function (ev) { self.key(ev); };
    root.addEventListener("keydown", this.onKey);
    // On a page of one board the keys work wherever the focus is.
    this.onDocumentKey = function (ev) {
      if (ev.target !== document.body && ev.target !== document.documentElement) return;
      if (document.querySelectorAll(".iv").length !== 1) return;
      self.key(ev);
    };
    document.addEventListener("keydown", this.onDocumentKey);
  };

  IshikorView.prototype.fillHeader = function () {
    var h = this.header, box = this.headerBox;
    function player(name, rank) {
      var s = h[name] !== undefined ? h[name] : "?";
      return h[rank] !== undefined ? s + " (" + h[rank] + ")" : s;
    }
    var players = make("div", "iv-players");
    players.appendChild(make("span", "iv-black-name", "\u25CF " + player("PB", "BR")));
    players.appendChild(document.createTextNode("  vs  "));
    players.appendChild(make("span", "iv-white-name", "\u25CB " + player("PW", "WR")));
    box.appendChild(players);
    var facts = [];
    if (h.RE !== undefined) facts.push("Result: " + h.RE);
    if (h.DT !== undefined) facts.push("Date: " + h.DT);
    if (h.EV !== undefined) facts.push("Event: " + h.EV + (h.RO !== undefined ? " (" + h.RO + ")" : ""));
    if (h.KM !== undefined) facts.push("Komi: " + h.KM);
    if (h.HA !== undefined) facts.push("Handicap: " + h.HA);
    if (h.GN !== undefined) facts.push(h.GN);
    if (this.source) facts.push(this.source);
    if (facts.length) box.appendChild(make("div", "iv-facts", facts.join(" \u00B7 ")));
  };

  IshikorView.prototype.destroy = function () {
    document.removeEventListener("keydown", this.onDocumentKey);
    if (this.el.id && instances[this.el.id] === this) delete instances[this.el.id];
  };

  IshikorView.prototype.resize = function (w, h) {
    w = w || this.el.clientWidth || 600;
    h = h || this.el.clientHeight || 640;
    var wide = w >= 640;
    this.root.classList.toggle("iv-narrow", !wide);
    var head = this.headerBox.offsetHeight || 40;
    var side = wide ? Math.min(340, Math.max(240, w * 0.38)) : 0;
    var px = wide ? Math.min(w - side - 16, h - head - 8) : w - 4;
    px = Math.max(160, Math.floor(px));
    this.boardBox.style.width = px + "px";
    this.boardBox.style.height = px + "px";
    this.side.style.width = wide ? side + "px" : "auto";
    this.tree.width = Math.max(120, Math.floor(wide ? side - 4 : w - 8));
    this.tree.height = 112;
    this.drawTree();
  };

  // ---------------------------------------------------------------------
  // Moving on the tree

  IshikorView.prototype.reset = function () {
    var cells = this.size * this.size;
    this.stones = new Int8Array(cells);
    this.numbers = new Int32Array(cells);
    this.path = [];
    this.undo = [];
    this.onPath = new Uint8Array(this.n);
    this.line = [];
    this.apply(0);
  };

  IshikorView.prototype.apply = function (k) {
    var undo = [];
    for (var j = this.changeFirst[k]; j < this.changeFirst[k + 1]; j++) {
      var p = this.changePoint[j], v = this.changeValue[j];
      undo.push(p, this.stones[p], this.numbers[p]);
      this.stones[p] = v;
      this.numbers[p] = v > 0 && p === this.movePoint[k] ? this.moveNumber[k] : 0;
    }
    this.path.push(k);
    this.undo.push(undo);
    this.onPath[k] = 1;
  };

  IshikorView.prototype.retract = function () {
    var k = this.path.pop(), undo = this.undo.pop();
    for (var j = undo.length - 3; j >= 0; j -= 3) {
      this.stones[undo[j]] = undo[j + 1];
      this.numbers[undo[j]] = undo[j + 2];
    }
    this.onPath[k] = 0;
  };

  IshikorView.prototype.current = function () { return this.path[this.path.length - 1]; };

  // Shows node k: undoes the nodes of the shown path below the nearest
  // ancestor of k on it, then applies the nodes down to k.
  IshikorView.prototype.goTo = function (k, fromSlider) {
    if (!(k >= 0 && k < this.n)) return;
    var down = [], a = k;
    while (!this.onPath[a]) { down.push(a); a = this.parent[a]; }
    while (this.current() !== a) this.retract();
    for (var i = down.length - 1; i >= 0; i--) this.apply(down[i]);
    // The path taken becomes the one "next" follows.
    for (var c = k; this.parent[c] >= 0; c = this.parent[c]) {
      var p = this.parent[c], at = this.childFirst[p];
      if (this.childList[at + this.preferred[p]] === c) break;
      this.preferred[p] = this.childList.indexOf(c, at) - at;
    }
    if (this.line[this.depth[k]] !== k) this.makeLine();
    this.show(fromSlider);
    if (window.HTMLWidgets && HTMLWidgets.shinyMode && window.Shiny && this.el.id &&
        typeof Shiny.setInputValue === "function") {
      Shiny.setInputValue(this.el.id + "_node", k + 1);
    }
  };

  // The line of the slider: the path to the shown node and on along the
  // preferred children.
  IshikorView.prototype.makeLine = function () {
    var line = this.path.slice(), k = this.current();
    while (this.childFirst[k + 1] > this.childFirst[k]) {
      var pick = Math.min(this.preferred[k], this.childFirst[k + 1] - this.childFirst[k] - 1);
      k = this.childList[this.childFirst[k] + pick];
      line.push(k);
    }
    this.line = line;
    this.slider.max = line.length - 1;
  };

  IshikorView.prototype.next = function () {
    var k = this.current();
    var count = this.childFirst[k + 1] - this.childFirst[k];
    if (count) this.goTo(this.childList[this.childFirst[k] + Math.min(this.preferred[k], count - 1)]);
  };
  IshikorView.prototype.previous = function () {
    var p = this.parent[this.current()];
    if (p >= 0) this.goTo(p);
  };
  IshikorView.prototype.first = function () { this.goTo(0); };
  IshikorView.prototype.last = function () {
    this.makeLine();
    this.goTo(this.line[this.line.length - 1]);
  };
  // The next or previous variation at the nearest fork above the node.
  IshikorView.prototype.sibling = function (step) {
    var k = this.current(), p = this.parent[k];
    while (p >= 0 && this.childFirst[p + 1] - this.childFirst[p] < 2) { k = p; p = this.parent[k]; }
    if (p < 0) return;
    var kids = this.children(p), i = kids.indexOf(k) + step;
    if (i >= 0 && i < kids.length) this.goTo(kids[i]);
  };
  IshikorView.prototype.variation = function (i) {
    var k = this.current();
    if (i >= 0 && i < this.childFirst[k + 1] - this.childFirst[k]) {
      this.goTo(this.childList[this.childFirst[k] + i]);
    }
  };

  IshikorView.prototype.key = function (ev) {
    if (ev.altKey || ev.ctrlKey || ev.metaKey) return;
    var self = this, actions = {
      ArrowRight: function () { self.next(); },
      ArrowLeft: function () { self.previous(); },
      ArrowUp: function () { self.sibling(-1); },
      ArrowDown: function () { self.sibling(1); },
      Home: function () { self.first(); },
      End: function () { self.last(); },
      PageDown: function () { for (var i = 0; i < 10; i++) self.next(); },
      PageUp: function () { for (var i = 0; i < 10; i++) self.previous(); }
    };
    var action = actions[ev.key];
    if (!action) return;
    ev.preventDefault();
    action();
  };

  // ---------------------------------------------------------------------
  // Drawing the node

  IshikorView.prototype.show = function (fromSlider) {
    var k = this.current();
    this.board.setAttribute("data-node", String(k + 1));
    this.board.setAttribute("data-move", String(this.moveNumber[k]));
    this.drawStones();
    this.drawMarks();
    this.fillStatus();
    this.fillVariations();
    var c = this.comment[k];
    this.commentBox.textContent = c === undefined ? "" : c;
    this.commentBox.classList.toggle("iv-empty", c === undefined);
    this.nodeFaults.textContent = "";
    (this.faultsAt[k] || []).forEach(function (m) {
      this.nodeFaults.appendChild(make("div", "iv-fault", m));
    }, this);
    if (!fromSlider) this.slider.value = this.depth[k];
    this.drawTree();
  };

  IshikorView.prototype.lastMove = function () {
    for (var i = this.path.length - 1; i >= 0; i--) {
      var k = this.path[i];
      if (this.moveColor[k] > 0) return k;
    }
    return -1;
  };

  IshikorView.prototype.drawStones = function () {
    var layer = this.stoneLayer, size = this.size, numbers = this.numbersBox.checked;
    layer.textContent = "";
    var last = this.lastMove(), lastPoint = last >= 0 ? this.movePoint[last] : -1;
    for (var p = 0; p < size * size; p++) {
      var v = this.stones[p];
      if (!v) continue;
      var x = p % size + 1, y = (p - x + 1) / size + 1;
      var stone = svg("circle", {
        cx: x, cy: y, r: 0.47, "class": "iv-stone " + (v === 1 ? "iv-black" : "iv-white"),
        "data-point": this.pointName(p), "data-color": v === 1 ? "B" : "W"
      });
      layer.appendChild(stone);
      if (numbers && this.numbers[p] > 0) {
        var t = svg("text", { x: x, y: y + 0.14, "text-anchor": "middle",
          "class": "iv-number " + (v === 1 ? "iv-on-black" : "iv-on-white"),
          "font-size": this.numbers[p] >= 100 ? 0.34 : 0.42 });
        t.textContent = String(this.numbers[p]);
        layer.appendChild(t);
      }
    }
    if (lastPoint >= 0 && this.stones[lastPoint]) {
      var lx = lastPoint % size + 1, ly = (lastPoint - lx + 1) / size + 1;
      layer.appendChild(svg("circle", {
        cx: lx, cy: ly, r: numbers ? 0.47 : 0.22, "class": "iv-last-move " +
          (numbers ? "iv-last-ring" : this.stones[lastPoint] === 1 ? "iv-on-black" : "iv-on-white"),
        "data-last": this.pointName(lastPoint)
      }));
    }
  };

  IshikorView.prototype.drawMarks = function () {
    var marks = this.marks[this.current()] || [], size = this.size, self = this;
    this.markLayer.textContent = "";
    this.dimLayer.textContent = "";
    marks.forEach(function (m) {
      var p = m[0], type = m[1], x = p % size + 1, y = (p - x + 1) / size + 1;
      var on = self.stones[p], ink = on === 1 ? "iv-on-black" : "iv-on-white";
      var e, common = { "data-mark": type, "data-point": self.pointName(p) };
      function with_(attrs) { for (var a in common) attrs[a] = common[a]; return attrs; }
      if (type === "TR") {
        e = svg("polygon", with_({ points: [x, y - 0.3, x + 0.26, y + 0.15, x - 0.26, y + 0.15].join(" "),
          "class": "iv-mark " + ink }));
      } else if (type === "SQ") {
        e = svg("rect", with_({ x: x - 0.22, y: y - 0.22, width: 0.44, height: 0.44, "class": "iv-mark " + ink }));
      } else if (type === "CR") {
        e = svg("circle", with_({ cx: x, cy: y, r: 0.25, "class": "iv-mark " + ink }));
      } else if (type === "MA") {
        e = svg("path", with_({ d: "M" + (x - 0.22) + " " + (y - 0.22) + "L" + (x + 0.22) + " " + (y + 0.22) +
          "M" + (x - 0.22) + " " + (y + 0.22) + "L" + (x + 0.22) + " " + (y - 0.22), "class": "iv-mark " + ink }));
      } else if (type === "SL") {
        e = svg("rect", with_({ x: x - 0.45, y: y - 0.45, width: 0.9, height: 0.9, "class": "iv-selected" }));
      } else if (type === "DD") {
        self.dimLayer.appendChild(svg("rect", with_({ x: x - 0.5, y: y - 0.5, width: 1, height: 1,
          "class": "iv-dimmed" })));
        return;
      } else if (type === "LB") {
        e = svg("g", common);
        if (!on) e.appendChild(svg("circle", { cx: x, cy: y, r: 0.4, "class": "iv-wood-disc" }));
        var label = m[2].length > 4 ? m[2].slice(0, 3) + "\u2026" : m[2];
        var t = svg("text", { x: x, y: y + 0.15, "text-anchor": "middle", "class": "iv-label " + ink,
          "font-size": label.length > 2 ? 0.32 : 0.44 });
        t.textContent = label;
        e.appendChild(t);
        e.appendChild(svg("title", {})).textContent = m[2];
      } else {
        return;
      }
      self.markLayer.appendChild(e);
    });
  };

  IshikorView.prototype.fillStatus = function () {
    var k = this.current(), box = this.status;
    box.textContent = "";
    var move = this.moveColor[k] > 0 ?
      "Move " + this.moveNumber[k] + ": " + (this.moveColor[k] === 1 ? "black " : "white ") +
        (this.movePoint[k] >= 0 ? this.pointName(this.movePoint[k]) : "passes") :
      (k === 0 ? "Start" : "No move") + " (" + this.moveNumber[k] +
        (this.moveNumber[k] === 1 ? " move" : " moves") + " played)";
    box.appendChild(make("div", "iv-move", move));
    box.appendChild(make("div", "iv-where", "Node " + (k + 1) + " of " + this.n));
    box.appendChild(make("div", "iv-captures", "Captured: " + this.capturedBlack[k] + " black, " +
      this.capturedWhite[k] + " white"));
  };

  IshikorView.prototype.fillVariations = function () {
    var k = this.current(), box = this.variationBox, self = this;
    box.textContent = "";
    var kids = this.children(k);
    if (kids.length < 2) return;
    box.appendChild(make("span", "iv-variations-title", "Variations: "));
    kids.forEach(function (c, i) {
      var what = self.moveColor[c] > 0 ? (self.moveColor[c] === 1 ? "B " : "W ") +
        (self.movePoint[c] >= 0 ? self.pointName(self.movePoint[c]) : "pass") : "node " + (c + 1);
      var b = make("button", "iv-variation" + (i === self.preferred[k] ? " iv-preferred" : ""),
        String.fromCharCode(97 + (i % 26)) + ": " + what);
      b.type = "button";
      b.setAttribute("data-variation", String(i + 1));
      b.setAttribute("data-node", String(c + 1));
      b.addEventListener("click", function () { self.goTo(c); self.root.focus(); });
      box.appendChild(b);
    });
  };

  // ---------------------------------------------------------------------
  // The tree: depth across, lanes down, a window around the shown node.

  var STEP = 14;

  IshikorView.prototype.treeWindow = function () {
    var k = this.current(), w = this.tree.width, h = this.tree.height;
    var across = Math.floor(w / STEP), down = Math.floor(h / STEP);
    var d0 = Math.max(0, Math.min(this.depth[k] - (across >> 1), this.maxDepth + 1 - across));
    var l0 = Math.max(0, Math.min(this.lane[k] - (down >> 1), this.lanes - down));
    return { d0: d0, l0: l0, d1: d0 + across, l1: l0 + down };
  };

  IshikorView.prototype.drawTree = function () {
    var canvas = this.tree, ctx = canvas.getContext && canvas.getContext("2d");
    if (!ctx || !canvas.width) return;
    var win = this.treeWindow(), k = this.current();
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    var px = function (d) { return (d - win.d0) * STEP + STEP / 2; };
    var py = function (l) { return (l - win.l0) * STEP + STEP / 2; };
    ctx.strokeStyle = "#8b6914";
    ctx.lineWidth = 1;
    ctx.beginPath();
    var i, d, l, inside = [];
    for (i = 1; i < this.n; i++) {
      d = this.depth[i]; l = this.lane[i];
      if (d < win.d0 || d > win.d1 || l > win.l1) continue;
      var p = this.parent[i], pl = this.lane[p];
      if (l < win.l0 && pl < win.l0) continue;
      ctx.moveTo(px(d - 1), py(pl));
      ctx.lineTo(px(d), py(l));
      if (l >= win.l0) inside.push(i);
    }
    ctx.stroke();
    if (this.lane[0] >= win.l0 && win.d0 === 0) inside.push(0);
    for (i = 0; i < inside.length; i++) {
      var n = inside[i];
      ctx.beginPath();
      ctx.arc(px(this.depth[n]), py(this.lane[n]), 4.5, 0, 2 * Math.PI);
      ctx.fillStyle = this.moveColor[n] === 1 ? "#111" : this.moveColor[n] === 2 ? "#fff" : "#c9a45c";
      ctx.fill();
      ctx.strokeStyle = this.onPath[n] ? "#b00" : "#555";
      ctx.stroke();
    }
    ctx.beginPath();
    ctx.arc(px(this.depth[k]), py(this.lane[k]), 6.5, 0, 2 * Math.PI);
    ctx.strokeStyle = "#d00";
    ctx.lineWidth = 2;
    ctx.stroke();
  };

  IshikorView.prototype.treeClick = function (ev) {
    var rect = this.tree.getBoundingClientRect();
    var scale = this.tree.width / (rect.width || this.tree.width);
    var win = this.treeWindow();
    var d = win.d0 + Math.floor((ev.clientX - rect.left) * scale / STEP);
    var l = win.l0 + Math.floor((ev.clientY - rect.top) * scale / STEP);
    // The node at that depth on that lane, else the nearest lane above
    // (where the variation comes from).
    var best = -1, bestLane = -1;
    for (var i = 0; i < this.n; i++) {
      if (this.depth[i] === d && this.lane[i] <= l && this.lane[i] > bestLane) {
        best = i; bestLane = this.lane[i];
      }
    }
    if (best >= 0) this.goTo(best);
    this.root.focus();
  };

  // Shiny: the server shows a node with view_node().
  if (window.HTMLWidgets && HTMLWidgets.shinyMode && window.Shiny && Shiny.addCustomMessageHandler) {
    Shiny.addCustomMessageHandler("ishikor-view-node", function (msg) {
      var v = instances[msg.id];
      if (v) v.goTo((msg.node | 0) - 1);
    });
  }

  window.IshikorView = IshikorView;
})();
