// Bar chart of a material's odour profile on the exported data sheet.
//
//     var g = new Graph(200, 75);
//     g.xLabel = "<i>The Odoset</i>";
//     g.addRow(40); g.addlabl("A - ..."); g.addclr(0);
//     g.build();
//
// build() writes the chart as a table where the script stands: one bar per
// row, in the order added, drawn with the image "<colour>.gif" of its colour
// index, as wide as the chart's width shared among the bars (less a pixel of
// space) and as high as its value in proportion to the largest value.
// xLabel is HTML; labels are plain text.

function Graph(width, height) {
    this.width = width;
    this.height = height;
    this.xLabel = "";
    this.yLabel = "";
    this.title = "";
    this.rows = [];
    this.labels = [];
    this.colours = [];
}

Graph.prototype.addRow = function () {
    var values = [];
    for (var i = 0; i < arguments.length; i++)
        values.push(Number(arguments[i]));
    this.rows.push(values);
};

Graph.prototype.addlabl = function (label) {
    this.labels.push(String(label));
};

Graph.prototype.addclr = function (index) {
    this.colours.push(index);
};

function graphEscape(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;")
        .replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

// The bar image of a colour index: "0.gif" to "25.gif", else the filler.
function graphBarImage(index) {
    var n = Number(index);
    if (isFinite(n) && n === Math.floor(n) && n >= 0 && n <= 25)
        return n + ".gif";
    return "clear.gif";
}

Graph.prototype.html = function () {
    var count = this.rows.length;
    if (count === 0)
        return "<tt>[empty graph]</tt>";

    var largest = 0;
    for (var i = 0; i < count; i++) {
        var v = this.rows[i][0];
        if (isFinite(v) && v > largest)
            largest = v;
    }
    var barWidth = Math.max(1, Math.floor(this.width / count - 1));

    var out = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"1\">";
    if (this.title !== "")
        out += "<tr><th colspan=\"" + (count + 1) + "\">" + this.title + "</th></tr>";
    out += "<tr>";
    for (var j = 0; j < count; j++) {
        var value = this.rows[j][0];
        var label = this.labels.length > j ? this.labels[j] : "";
        var alt = graphEscape(value + "%" + label);
        var barHeight = largest > 0 && isFinite(value) ? Math.floor(value * this.height / largest) : 0;
        var image = barHeight < 1 ? "clear.gif" : graphBarImage(this.colours[j]);
        if (barHeight < 1)
            barHeight = 5;
        out += "<td valign=\"bottom\"><img src=\"" + image + "\" width=\"" + barWidth
            + "\" height=\"" + barHeight + "\" alt=\"" + alt + "\" title=\"" + alt + "\"></td>";
    }
    out += "<td valign=\"bottom\"><img src=\"clear.gif\" width=\"1\" height=\"1\" alt=\"\"></td>";
    out += "</tr>";
    out += "<tr><td colspan=\"" + (count + 1) + "\"><img src=\"black.gif\" width=\""
        + ((barWidth + 1) * count) + "\" height=\"1\" alt=\"\"></td></tr>";
    out += "<tr><th colspan=\"" + (count + 1) + "\" height=\"25\">"
        + "<font face=\"Arial, Helvetica, sans-serif\" size=\"1\">" + this.xLabel + "</font></th></tr>";
    out += "</table>";
    return out;
};

Graph.prototype.build = function () {
    document.write(this.html());
};
