# colour_check.pl -- the colours of a terminal capture (tmux capture-pane -e)
# against a dialog's template (the lines rc_dialog.awk prints). One line is
# printed for every cell that differs, nothing when the colours are right.
#
# The rules: every cell of the dialog's client area that no control covers
# has the dialog's grey background (the colour its WM_CTLCOLOR asks for);
# no cell of a control is bright white unless the control is a field (an
# EDITTEXT) or is named in -white=ID,ID (a control that paints itself
# white, like the copy's progress bar). The dialog is the first window
# frame on the screen (its bottom edge may be the help line, on a screen
# just as high); a control at (x, y) covers the client cells
# ((x + 2) / 4, (y + 4) / 8) on, (cx + 1) / 4 x (cy + 3) / 8 of them.
#
# Usage: perl -CSD colour_check.pl [-white=ID,...] CONTROLS CAPTURE.ansi
use strict;
use warnings;

my %white_ok;
if (@ARGV && $ARGV[0] =~ /^-white=(.*)$/) {
    $white_ok{$_} = 1 for split /,/, $1;
    shift @ARGV;
}
my ($controls_file, $capture_file) = @ARGV;

# The capture as rows of cells, each [character, background]: the
# background as "grey", "white", "default" or the SGR colour number.
# tmux writes a change of colour only, so a row goes on in the colour the
# row before it ended in.
my @rows;
my $background = 'default';
open my $capture, '<', $capture_file or die "$capture_file: $!";
while (my $line = <$capture>) {
    chomp $line;
    my @cells;
    while ($line =~ /\G(?:\e\[([0-9;]*)m|(.))/gs) {
        if (defined $1) {
            my @p = split /;/, ($1 eq '' ? '0' : $1);
            while (@p) {
                my $code = shift @p;
                if ($code == 0 || $code == 49) { $background = 'default' }
                elsif ($code == 38) { splice @p, 0, ($p[0] // 0) == 5 ? 2 : 4 }
                elsif ($code == 48) {
                    my $kind = shift @p // 0;
                    if ($kind == 5) { $background = 'c' . (shift @p // 0) }
                    else { $background = 'rgb' . join ',', splice @p, 0, 3 }
                }
                elsif ($code >= 40 && $code <= 47) { $background = 'c' . ($code - 40) }
                elsif ($code >= 100 && $code <= 107) { $background = 'c' . ($code - 92) }
            }
        } else {
            push @cells, [$2, $background];
        }
    }
    push @rows, \@cells;
}
close $capture;

sub named {
    my ($background) = @_;
    return 'grey' if $background eq 'c7' || $background eq 'rgb192,192,192';
    return 'white' if $background eq 'c15' || $background eq 'rgb255,255,255';
    return $background;
}
sub cell { my ($column, $row) = @_; return $rows[$row][$column] // [' ', 'default'] }

# The frame: the first title row with the system menu box.
my ($top, $left, $right, $bottom);
for my $row (0 .. $#rows) {
    my $text = join '', map { $_->[0] } @{$rows[$row]};
    my $at = index $text, "\x{250C}[-]";
    next if $at < 0;
    ($top, $left) = ($row, $at);
    $right = rindex $text, "\x{2510}";
    last;
}
defined $top or do { print "no window frame on the screen\n"; exit 1 };
for my $row ($top + 1 .. $#rows) {
    if (cell($left, $row)->[0] eq "\x{2514}") { $bottom = $row; last }
}
# A window as high as the screen has the help line for its bottom edge.
$bottom //= $#rows;
my ($client_left, $client_top, $client_right, $client_bottom) = ($left + 1, $top + 1, $right - 1, $bottom - 1);

# Each cell of the client area: the control that covers it (the last in
# template order, as they are drawn), or none.
my %owner;
open my $controls, '<', $controls_file or die "$controls_file: $!";
my @controls = map { chomp; [split /\t/] } <$controls>;
close $controls;
my ($template_cx) = map { $_->[1] } grep { $_->[0] eq 'size' } @controls;
my $wider = ($client_right - $client_left + 1) - int(($template_cx + 1) / 4);
# A field across the template to its right margin may fill the width the
# texts gave the dialog (a multi-line one does), keeping its margin.
sub spans { my ($x, $cx) = @_; return $template_cx - ($x + $cx) >= 0 && $template_cx - ($x + $cx) <= $x }
# The controls under a multi-line one follow the widened edges: in the
# template's right third by the whole widening, about its middle by half.
my $below;
for (grep { $_->[0] eq 'EDITTEXT' && $_->[1] eq 'multiline' && spans($_->[3], $_->[5]) } @controls) {
    my $bottom = $_->[4] + $_->[6];
    $below = $bottom if !defined $below || $bottom > $below;
}
my $third = int($template_cx / 3);
for (@controls) {
    my ($kind, $text, $id, $x, $y, $cx, $cy) = @$_;
    next if $kind eq 'size' || $kind eq 'caption';
    if ($kind eq 'EDITTEXT' && spans($x, $cx)) {
        $cx += 4 * $wider if $wider > 0;
    }
    if (defined $below && $y >= $below && $wider > 0) {
        my $centre = $x + int($cx / 2);
        $x += 4 * $wider if $centre > $template_cx - $third;
        $x += 4 * int($wider / 2) if $centre >= $third && $centre <= $template_cx - $third;
    }
    my $column0 = $client_left + int(($x + 2) / 4);
    my $row0 = $client_top + int(($y + 4) / 8);
    my $may_be_white = $kind eq 'EDITTEXT' || $white_ok{$id} ? 1 : 0;
    for my $row ($row0 .. $row0 + int(($cy + 3) / 8) - 1) {
        for my $column ($column0 .. $column0 + int(($cx + 1) / 4) - 1) {
            $owner{"$column,$row"} = "$kind $id:$may_be_white";
        }
    }
}

my $bad = 0;
for my $row ($client_top .. $client_bottom) {
    for my $column ($client_left .. $client_right) {
        my $colour = named(cell($column, $row)->[1]);
        my $where = 'client cell (' . ($column - $client_left) . ',' . ($row - $client_top) . ')';
        my $owner = $owner{"$column,$row"};
        if (!defined $owner) {
            next if $colour eq 'grey';
            print "$where is $colour, not the dialog's grey\n";
            $bad = 1;
        } else {
            my ($name, $may_be_white) = split /:/, $owner;
            next if $may_be_white || $colour ne 'white';
            print "$where of $name is white\n";
            $bad = 1;
        }
    }
}
exit $bad;
