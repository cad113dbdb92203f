// The htmlwidget binding of view(): one IshikorView per element.
HTMLWidgets.widget({
  name: "ishikor_view",
  type: "output",
  factory: function (el, width, height) {
    var viewer = null;
    return {
      renderValue: function (x) {
        if (viewer) viewer.destroy();
        viewer = new IshikorView(el, x);
        viewer.resize(el.clientWidth || width, el.clientHeight || height);
      },
      resize: function (w, h) {
        if (viewer) viewer.resize(w, h);
      }
    };
  }
});
